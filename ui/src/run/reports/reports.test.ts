// Reports: the base name, a JSON golden, JUnit read back and checked by xmllint, the HTML page's
// escaping, and the run record's 4 MiB budget with its two fallbacks in order.
// @vitest-environment jsdom
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { RunSummary } from "../runner/runList";
import type { RequestRunResult } from "../step/types";
import { htmlReport, jsonReport, junitReport, reportBaseName, runRecord } from ".";

const at = new Date("2026-03-04T05:06:07.890Z");

function result(over: Partial<RequestRunResult>): RequestRunResult {
  return {
    requestId: "r",
    name: "Get",
    path: "Shop/Users/Get",
    status: "passed",
    method: "GET",
    url: "http://h/u",
    requestHeaders: [],
    statusCode: 200,
    statusText: "OK",
    durationMs: 1200,
    tests: [],
    console: [],
    missingVariables: [],
    variablesSet: [],
    warnings: [],
    iteration: 1,
    ...over,
  };
}

function summary(results: RequestRunResult[], over: Partial<RunSummary> = {}): RunSummary {
  const count = (s: string) => results.filter((r) => r.status === s).length;
  const tests = results.flatMap((r) => r.tests);
  return {
    target: "Shop",
    environment: "Dev",
    iterations: 1,
    total: results.length,
    passed: count("passed"),
    failed: count("failed"),
    errors: count("error"),
    tests: { passed: tests.filter((t) => t.passed).length, failed: tests.filter((t) => !t.passed).length },
    durationMs: 2500,
    stoppedEarly: false,
    results,
    ...over,
  };
}

describe("reportBaseName", () => {
  it.each([
    ["Shop/Users", "Shop-Users-run-2026-03-04-05-06-07"],
    ["  ///  ", "collection-run-2026-03-04-05-06-07"],
    ["a_b.c-d é!x", "a_b.c-d-x-run-2026-03-04-05-06-07"],
    ["x".repeat(70), `${"x".repeat(60)}-run-2026-03-04-05-06-07`],
  ])("%j gives %j", (target, name) => expect(reportBaseName(target, at)).toBe(name));
});

describe("jsonReport", () => {
  it("puts the version, the kind and the time before the summary, indented, with a final line break", () => {
    const text = jsonReport(summary([result({})]), at);
    expect(text.endsWith("}\n")).toBe(true);
    expect(text.split("\n").slice(0, 5)).toEqual(["{", '  "schemaVersion": 1,', '  "kind": "collection",', '  "generatedAt": "2026-03-04T05:06:07.890Z",', '  "target": "Shop",']);
    expect(JSON.parse(text)).toMatchObject({ environment: "Dev", total: 1, passed: 1, results: [{ name: "Get", statusCode: 200 }] });
  });
});

describe("junitReport", () => {
  const results = [
    result({ tests: [{ name: "ok", passed: true }, { name: "bad <b>", passed: false, detail: "line one\nline two\u0001" }], console: [{ level: "info", message: "log", detail: "d" }] }),
    result({ status: "failed", statusCode: 404, statusText: "Not Found", url: "http://h/missing", durationMs: 7 }),
    result({ status: "failed", statusCode: 404, statusText: "", url: "http://h/bare", durationMs: -3 }),
    result({ status: "error", statusCode: 0, statusText: "", error: { code: "unreachable", message: "Refused\nsecond" } }),
    result({ status: "error", tests: [{ name: "t", passed: true }], error: { code: "post_response_script_failed", message: "boom" } }),
  ];
  const xml = junitReport(summary(results, { iterations: 2 }));
  const doc = new DOMParser().parseFromString(xml, "application/xml");

  it("is well-formed by xmllint", () => {
    const dir = mkdtempSync(join(tmpdir(), "junit-"));
    writeFileSync(join(dir, "r.xml"), xml);
    expect(() => execFileSync("xmllint", ["--noout", join(dir, "r.xml")], { stdio: "pipe" })).not.toThrow();
  });

  it("counts tests, failures and errors per suite and in all, with times in seconds", () => {
    const root = doc.documentElement;
    expect([root.tagName, root.getAttribute("name"), root.getAttribute("tests"), root.getAttribute("failures"), root.getAttribute("errors"), root.getAttribute("time")]).toEqual(["testsuites", "Shop", "7", "3", "2", "2.500"]);
    const suites = [...doc.querySelectorAll("testsuite")].map((s) => ["name", "id", "tests", "failures", "errors", "time"].map((a) => s.getAttribute(a)));
    expect(suites).toEqual([
      ["Shop/Users/Get (iteration 1)", "0", "2", "1", "0", "1.200"],
      ["Shop/Users/Get (iteration 1)", "1", "1", "1", "0", "0.007"],
      ["Shop/Users/Get (iteration 1)", "2", "1", "1", "0", "0.000"],
      ["Shop/Users/Get (iteration 1)", "3", "1", "0", "1", "1.200"],
      ["Shop/Users/Get (iteration 1)", "4", "2", "0", "1", "1.200"],
    ]);
  });

  it("names the cases and their failures as a reader of the report expects", () => {
    const cases = [...doc.querySelectorAll("testcase")].map((c) => {
      const problem = c.querySelector("failure, error");
      return [c.getAttribute("name"), c.getAttribute("time"), problem?.tagName ?? null, problem?.getAttribute("type") ?? null, problem?.getAttribute("message") ?? null];
    });
    expect(cases).toEqual([
      ["ok", "0.600", null, null, null],
      ["bad <b>", "0.600", "failure", "assertion", "line one"],
      ["GET http://h/missing returns a status below 400", "0.007", "failure", "status", "Got 404 Not Found"],
      ["GET http://h/bare returns a status below 400", "0.000", "failure", "status", "Got 404"],
      ["GET http://h/u", "1.200", "error", "unreachable", "Refused"],
      ["t", "1.200", null, null, null],
      ["post_response_script_failed", "0.000", "error", "post_response_script_failed", "boom"],
    ]);
    expect(doc.querySelector("testcase")!.getAttribute("classname")).toBe("Shop.Users.Get");
    expect(doc.querySelectorAll("failure")[0].textContent).toBe("line one\nline two");
    expect(doc.querySelector("system-out")!.textContent).toBe("[info] log d");
    expect([...doc.querySelector("properties")!.children].map((p) => [p.getAttribute("name"), p.getAttribute("value")])).toEqual([
      ["method", "GET"],
      ["url", "http://h/u"],
      ["statusCode", "200"],
    ]);
  });
});

describe("htmlReport", () => {
  it("escapes every inserted text and shows the counts", () => {
    const evil = "<img src=x onerror=alert(1)>";
    const page = htmlReport(summary([result({ name: evil, path: `Shop/${evil}`, tests: [{ name: evil, passed: false, detail: evil }], status: "failed" })], { iterations: 3, stoppedEarly: true }), at, "Quelvar app");
    expect(page).not.toContain("<img");
    expect(page).toContain("&lt;img src=x onerror=alert(1)&gt;");
    const doc = new DOMParser().parseFromString(page, "text/html");
    expect(doc.title).toBe("Shop · Quelvar report");
    expect(doc.querySelector(".meta")!.textContent).toBe("Environment Dev · 3 iterations · 2500 ms · Stopped early · Generated 2026-03-04T05:06:07.890Z by Quelvar app");
    expect([...doc.querySelectorAll(".tile")].map((t) => t.textContent)).toEqual(["0/1requests passed", "1failed", "0errors", "0/1tests passed"]);
    expect(doc.querySelector("details")!.hasAttribute("open")).toBe(true);
    expect(doc.querySelector("summary")!.textContent).toContain("#1");
  });
});

describe("runRecord", () => {
  const fields = { organizationId: "o", workspaceId: "w", collectionId: "c" };

  it("carries the counts and the app's fixed texts; failed results keep a cut response body", () => {
    const record = runRecord(summary([result({ status: "failed", response: { headers: [], body: "b".repeat(2500), sizeBytes: 2500, truncated: false } }), result({ response: { headers: [], body: "ok", sizeBytes: 2, truncated: false } })]), fields);
    expect(record).toMatchObject({ source: "app", clientVersion: "quelvar-app", kind: "collection", folderId: "", total: 2, passed: 1, failed: 1, environmentName: "Dev", durationMs: 2500n });
    const list = JSON.parse(record.resultsJson) as Array<Record<string, unknown>>;
    expect(list[0].responseBody).toBe(`${"b".repeat(2000)}…`);
    expect(list[1]).not.toHaveProperty("responseBody");
    expect(list[0]).not.toHaveProperty("requestHeaders");
    expect(list[0]).not.toHaveProperty("response");
  });

  it("drops response bodies first, then everything but the essentials, to stay within 4 MiB", () => {
    const failing = (n: number, consoleSize: number) =>
      Array.from({ length: n }, (_, i) => result({ requestId: `r${i}`, status: "failed", response: { headers: [], body: "x".repeat(2000), sizeBytes: 2000, truncated: false }, console: [{ level: "info", message: "m".repeat(consoleSize) }] }));
    const bodiesDropped = JSON.parse(runRecord(summary(failing(2500, 10)), fields).resultsJson) as Array<Record<string, unknown>>;
    expect(bodiesDropped[0]).not.toHaveProperty("responseBody");
    expect(bodiesDropped[0]).toHaveProperty("console");
    const essentials = runRecord(summary(failing(1000, 5000)), fields).resultsJson;
    expect(new TextEncoder().encode(essentials).length).toBeLessThanOrEqual(4 * 1024 * 1024);
    expect(Object.keys((JSON.parse(essentials) as Array<Record<string, unknown>>)[0]).sort()).toEqual(["durationMs", "iteration", "method", "path", "requestId", "status", "statusCode", "tests"]);
  });
});
