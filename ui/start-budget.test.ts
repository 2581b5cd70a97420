// @vitest-environment node
// The start budget on real Vite builds of a small page: what counts as start (the entry, its
// static imports and their styles, never a dynamic import, never another page of the build), and
// a build over the budget fails.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { build, type Rollup } from "vite";
import { startBudget, startFiles } from "./start-budget.ts";

let dir: string;

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "quelvar-start-budget-"));
  const files: Record<string, string> = {
    "index.html": '<!doctype html><div id="root"></div><script type="module" src="/main.js"></script>',
    "main.js": 'import { shared } from "./shared.js";\nimport "./main.css";\n' +
      'document.getElementById("root").textContent = shared;\n' +
      'document.body.onclick = () => import("./later.js").then((m) => m.later());\n',
    "shared.js": `export const shared = ${JSON.stringify("s".repeat(20_000))};\n`,
    "main.css": "body { color: teal; }\n",
    "later.js": `export function later() { return ${JSON.stringify("l".repeat(30_000))}; }\n`,
    // A test page of an area, built beside the app by the tests' builds.
    "area/testing/index.html": '<!doctype html><script type="module" src="/area/testing/page.js"></script>',
    "area/testing/page.js": `document.title = ${JSON.stringify("p".repeat(40_000))};\n`,
  };
  mkdirSync(join(dir, "area/testing"), { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);
});

afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function buildWith(limit: number, pages = ["index.html"]): Promise<Rollup.RollupOutput> {
  const output = await build({
    root: dir,
    configFile: false,
    logLevel: "silent",
    plugins: [startBudget(limit)],
    build: {
      write: false,
      minify: false,
      outDir: join(dir, "dist"),
      rollupOptions: { input: Object.fromEntries(pages.map((page, i) => [`page${i}`, join(dir, page)])) },
    },
  });
  return (Array.isArray(output) ? output[0] : output) as Rollup.RollupOutput;
}

describe("start budget", () => {
  test("the start of a real build is the entry and its styles; a dynamic import stays out", async () => {
    const output = await buildWith(1_000_000);
    const bundle = Object.fromEntries(output.output.map((o) => [o.fileName, o]));
    const start = startFiles(bundle as never, join(dir, "index.html"));
    expect(start).not.toBeNull();
    const lazy = output.output.find((o) => o.type === "chunk" && o.code.includes('"lll'));
    expect(lazy).toBeDefined();
    expect(start!.files).not.toContain(lazy!.fileName);
    expect(start!.files.some((name) => name.endsWith(".css"))).toBe(true);
    const entry = output.output.find((o) => o.type === "chunk" && o.isEntry) as Rollup.OutputChunk;
    expect(start!.files).toContain(entry.fileName);
    // The 20,000 characters the entry imports count; the 30,000 of the lazy chunk do not.
    expect(start!.bytes).toBeGreaterThan(20_000);
    expect(start!.bytes).toBeLessThan(30_000);
  });

  test("chunks the entry imports, and theirs, count with their styles; a chunk loaded later does not", () => {
    const chunk = (fileName: string, code: string, imports: string[] = [], css: string[] = [], entry = false) => ({
      type: "chunk" as const, fileName, code, imports, isEntry: entry, facadeModuleId: entry ? "/app/index.html" : null,
      viteMetadata: { importedCss: new Set(css) },
    });
    const bundle = {
      "index.js": chunk("index.js", "1234", ["a.js"], [], true),
      "a.js": chunk("a.js", "12", ["b.js"], ["a.css"]),
      "b.js": chunk("b.js", "1", ["a.js"]),
      "later.js": chunk("later.js", "1".repeat(1000), ["b.js"]),
      "a.css": { type: "asset" as const, fileName: "a.css", source: "123" },
    };
    expect(startFiles(bundle, "/app/index.html")).toEqual({ files: ["a.css", "a.js", "b.js", "index.js"], bytes: 10 });
  });

  test("in a build of several pages only the app's own index.html is weighed", async () => {
    // The test page comes first and alone is over the limit; the app's start is under it.
    const output = await buildWith(30_000, ["area/testing/index.html", "index.html"]);
    const bundle = Object.fromEntries(output.output.map((o) => [o.fileName, o]));
    const start = startFiles(bundle as never, join(dir, "index.html"));
    expect(start!.bytes).toBeGreaterThan(20_000);
    expect(start!.bytes).toBeLessThan(30_000);
    const page = output.output.find((o) => o.type === "chunk" && o.code.includes('"ppp')) as Rollup.OutputChunk;
    expect(start!.files).not.toContain(page.fileName);
  });

  test("a start over the budget fails the build with its size and the rule", async () => {
    await expect(buildWith(10_000)).rejects.toThrow(/The start bundle is \d+ bytes, over its budget of 10000 bytes/);
    await expect(buildWith(10_000)).rejects.toThrow(/import\(\) behind a small stub/);
  });

  test("a build without index.html, such as a library's, has no start to weigh", () => {
    expect(startFiles({ "lib.js": { type: "chunk", fileName: "lib.js", code: "x", isEntry: true, facadeModuleId: "/src/lib.ts", imports: [] } }, "/src/index.html")).toBeNull();
  });
});
