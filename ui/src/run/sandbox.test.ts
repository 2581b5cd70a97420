// @vitest-environment node
// The templates and the assertion evaluation bundled as the script sandbox bundles them, then run
// where no page globals exist (no window, crypto, fetch, URL or timers): only an injected source.
import { runInNewContext } from "node:vm";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { build } from "vite";

const entry = join(process.cwd(), "src/run/testing/sandboxEntry.ts");

let exported: typeof import("./testing/sandboxEntry");

beforeAll(async () => {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    build: { write: false, minify: false, lib: { entry, formats: ["iife"], name: "quelvarRun", fileName: "run" } },
  });
  const chunk = (Array.isArray(out) ? out : [out]).flatMap((o) => ("output" in o ? o.output : [])).find((o) => o.type === "chunk");
  const context: Record<string, unknown> = {};
  runInNewContext(`${(chunk as { code: string }).code}\nthis.quelvarRun = quelvarRun;`, context);
  exported = context.quelvarRun as typeof exported;
}, 60_000);

describe("in a context without page globals", () => {
  it("has none of them", () => {
    expect(runInNewContext("[typeof window, typeof crypto, typeof fetch, typeof URL, typeof setTimeout]", {})).toEqual(Array(5).fill("undefined"));
  });

  it("resolves every dynamic variable from the injected source", () => {
    const { DYNAMIC_VARIABLES, resolveTemplates } = exported;
    const source = (bytes: Uint8Array) => bytes.fill(0);
    for (const { name } of DYNAMIC_VARIABLES) {
      const value = resolveTemplates(`{{${name}}}`, {}, source);
      expect(value, name).not.toBe(`{{${name}}}`);
      expect(value, name).not.toBe("");
    }
    expect(resolveTemplates("{{$guid}}/{{ a }}/{{b}}", { a: "1" }, source)).toBe("00000000-0000-4000-8000-000000000000/1/{{b}}");
    expect(exported.generateDynamicOnly("{{$randomInt}}/{{a}}", { a: "1" }, source)).toBe("0/{{a}}");
    expect(exported.templateNames("{{a}}{{ $guid }}")).toEqual(["a", "$guid"]);
  });

  it("evaluates assertions, AI checks included", async () => {
    const { evaluateAssertions } = exported;
    const facts = { statusCode: 200, headers: [{ name: "Content-Type", value: "application/json" }], body: '{"id":[1]}', durationMs: 3, sizeBytes: 10 };
    const list = [
      { source: "json", operator: "jsonSchema", expected: '{"properties":{"id":{"items":{"type":"string"}}}}' },
      { source: "body", operator: "matches", expected: "/ID/i" },
      { source: "ai", operator: "satisfies", expected: "has an id" },
    ];
    const judge = async () => '<think>…</think>{"pass": false, "reason": "No."}';
    const results = await evaluateAssertions(list, facts, { resolve: (t: string) => t, judge, method: "GET", url: "http://x/" });
    expect(results.map((r: { passed: boolean; detail: string }) => [r.passed, r.detail])).toEqual([
      [false, "$.id[0] should be string, got number."],
      [true, ""],
      [false, "No."],
    ]);
  });
});
