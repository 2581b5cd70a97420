// The shell names no module: no source of src/shell compares a value that holds a module id with
// a literal id (checked with the type checker, so a role "admin" is not taken for the module).
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { moduleIds } from "./modules";

const ids = new Set<string>(moduleIds);

function literalText(node: ts.Node): string | undefined {
  return ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) ? node.text : undefined;
}

// A type that can hold module ids: plain text, or literals that are all module ids.
function holdsModuleIds(type: ts.Type): boolean {
  const parts = type.isUnion() ? type.types : [type];
  if (parts.some((t) => t.flags & ts.TypeFlags.String)) return true;
  const literals = parts.filter((t) => t.isStringLiteral()).map((t) => (t as ts.StringLiteralType).value);
  return literals.length > 0 && literals.every((value) => ids.has(value));
}

const equality = new Set([
  ts.SyntaxKind.EqualsEqualsEqualsToken,
  ts.SyntaxKind.ExclamationEqualsEqualsToken,
  ts.SyntaxKind.EqualsEqualsToken,
  ts.SyntaxKind.ExclamationEqualsToken,
]);

/** "file:line text" for every comparison of a module-id value with a literal module id. */
function comparisons(files: string[]): string[] {
  const program = ts.createProgram(files, {
    strict: true,
    jsx: ts.JsxEmit.ReactJSX,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    allowImportingTsExtensions: true,
    noEmit: true,
    skipLibCheck: true,
    types: [],
  });
  const checker = program.getTypeChecker();
  const found: string[] = [];
  const report = (node: ts.Node, other: ts.Node) => {
    const id = literalText(node);
    if (id === undefined || !ids.has(id) || !holdsModuleIds(checker.getTypeAtLocation(other))) return;
    const source = node.getSourceFile();
    const { line } = source.getLineAndCharacterOfPosition(node.getStart());
    found.push(`${source.fileName}:${line + 1} ${node.parent.getText()}`);
  };
  for (const file of files) {
    const source = program.getSourceFile(file)!;
    const visit = (node: ts.Node): void => {
      if (ts.isBinaryExpression(node) && equality.has(node.operatorToken.kind)) {
        report(node.left, node.right);
        report(node.right, node.left);
      }
      if (ts.isCaseClause(node) && ts.isSwitchStatement(node.parent.parent)) report(node.expression, node.parent.parent.expression);
      ts.forEachChild(node, visit);
    };
    visit(source);
  }
  return found;
}

describe("module ids in the shell", () => {
  it("no shell source compares a module id with a literal", () => {
    const dir = resolve(process.cwd(), "src", "shell");
    const files = readdirSync(dir)
      .filter((name) => /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name))
      .map((name) => join(dir, name));
    expect(files.length).toBeGreaterThan(10);
    expect(comparisons(files)).toEqual([]);
  }, 180_000);

  it("the check finds such comparisons, and leaves other texts that look like ids alone", () => {
    const dir = mkdtempSync(join(tmpdir(), "shell-sources-"));
    try {
      const file = join(dir, "probe.ts");
      writeFileSync(
        file,
        [
          'declare const active: "home" | "tests";',
          'declare const id: string;',
          'declare const role: "owner" | "admin";',
          'export const a = active === "home";',
          'export const b = "settings" !== id;',
          'export const c = role === "admin";',
          'export function d(x: "home" | "git") { switch (x) { case "git": return 1; default: return 0; } }',
          'export const e = id === "elsewhere";',
        ].join("\n"),
      );
      expect(comparisons([file]).map((line) => line.slice(file.length + 1))).toEqual([
        '4 active === "home"',
        '5 "settings" !== id',
        '7 case "git": return 1;',
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 180_000);
});
