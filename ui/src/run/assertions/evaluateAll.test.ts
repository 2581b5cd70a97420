// @vitest-environment node
// The one entry point: stored lists as the request model keeps them, read and evaluated in order,
// AI checks through the judge and the rest against the facts; the model still keeps what it read.
import { describe, expect, it } from "vitest";
import { readRequestSettings, writeRequestSettings } from "../../requests/model/settings";
import { inheritedAssertions, readScopeSettings, type ScopeLink } from "../../requests/model/scope";
import { evaluateAssertions, type Judge, type ResponseFacts } from ".";

const facts: ResponseFacts = {
  statusCode: 200,
  headers: [{ name: "Content-Type", value: "application/json" }],
  body: '{"id":1}',
  durationMs: 40,
  sizeBytes: 8,
};
const resolve = (text: string) => text;

describe("evaluateAssertions", () => {
  it("reads a request's stored list, skipping what it cannot read, and the model keeps both entries", async () => {
    const stored = [
      { source: "status", operator: "between" },
      { source: "status", operator: "equals", expected: 200 },
    ];
    const text = JSON.stringify({ http: { assertions: stored } });
    const settings = readRequestSettings(text);
    const results = await evaluateAssertions(settings.http.assertions, facts, { resolve, method: "GET", url: "http://x/" });
    expect(results).toEqual([
      { assertionId: "assertion-2", name: "Status code equals 200", expected: "200", passed: true, actual: "200", detail: "" },
    ]);
    expect(JSON.parse(writeRequestSettings(readRequestSettings(text))).http.assertions).toEqual(stored);
  });

  it("evaluates the inherited and own assertions in order, the AI check through the judge, disabled ones not at all", async () => {
    const asked: string[] = [];
    const judge: Judge = async (ask) => {
      asked.push(ask.prompt.split("\n")[0]);
      return '{"pass": true, "reason": "It has an id."}';
    };
    const chain: ScopeLink[] = [
      { kind: "collection", id: "c", name: "Shop", settings: readScopeSettings('{"assertions":[{"id":"c1","source":"duration","operator":"lessThan","expected":"1000"}]}') },
      { kind: "folder", id: "f", name: "Users", settings: readScopeSettings('{"assertions":[{"id":"f1","source":"header","path":"content-type","operator":"contains","expected":"xml"}]}') },
    ];
    const own = [
      { id: "r1", source: "ai", operator: "satisfies", expected: "has an id" },
      { id: "r2", source: "json", operator: "exists", path: "$.nope", enabled: false },
      { id: "r3", source: "json", operator: "equals", path: "$.id", expected: "1" },
    ];
    const list = [...inheritedAssertions(chain).map((entry) => entry.assertion), ...own];
    const results = await evaluateAssertions(list, facts, { resolve, judge, method: "GET", url: "http://x/" });
    expect(results.map((r) => [r.assertionId, r.passed, r.actual])).toEqual([
      ["c1", true, "40"],
      ["f1", false, "application/json"],
      ["r1", true, "It has an id."],
      ["r3", true, "1"],
    ]);
    expect(asked).toEqual(["Criterion: has an id"]);
  });

  it("reads a value that is not a list as no assertions", async () => {
    expect(await evaluateAssertions({ source: "status" }, facts, { resolve, method: "GET", url: "" })).toEqual([]);
  });
});
