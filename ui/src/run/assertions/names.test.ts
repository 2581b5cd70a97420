// @vitest-environment node
// Assertion names and the checks suggested from a response.
import { describe, expect, it } from "vitest";
import { assertionName, suggestAssertions, type Assertion } from ".";

function named(fields: Partial<Assertion> & Pick<Assertion, "source" | "operator">): Assertion {
  return { id: "a", enabled: true, path: "", expected: "", label: "", ...fields };
}

describe("assertionName", () => {
  const long = "x".repeat(81);
  it.each<[Assertion, string]>([
    [named({ source: "duration", operator: "lessThan", expected: "500" }), "Response time is less than 500 ms"],
    [named({ source: "duration", operator: "greaterThanOrEqual", expected: " 5 " }), "Response time is at least 5 ms"],
    [named({ source: "duration", operator: "lessThan", expected: "1000 ms" }), "Response time is less than 1000 ms"],
    [named({ source: "duration", operator: "equals", expected: "500" }), "Response time equals 500"],
    [named({ source: "size", operator: "lessThan", expected: "10" }), "Response size is less than 10"],
    [named({ source: "json", operator: "exists", path: " " }), "JSON $ exists"],
    [named({ source: "json", operator: "notExists", path: " $.a " }), "JSON $.a does not exist"],
    [named({ source: "json", operator: "jsonSchema", expected: '{"type":"object"}' }), "JSON $ matches schema"],
    [named({ source: "body", operator: "jsonSchema", expected: "{}" }), "Body matches schema"],
    [named({ source: "header", operator: "equals", expected: "x" }), "Header ? equals x"],
    [named({ source: "header", operator: "contains", expected: "json", path: "Content-Type" }), "Header Content-Type contains json"],
    [named({ source: "status", operator: "notEquals", expected: "500" }), "Status code does not equal 500"],
    [named({ source: "status", operator: "equals", expected: "" }), "Status code equals"],
    [named({ source: "status", operator: "equals", expected: "200", label: "  Healthy  " }), "Healthy"],
    [named({ source: "status", operator: "equals", expected: "200", label: "   " }), "Status code equals 200"],
    [named({ source: "ai", operator: "satisfies", expected: " has an id " }), "AI check: has an id"],
    [named({ source: "ai", operator: "satisfies", expected: "has an id", path: " $.items " }), "AI check on $.items: has an id"],
    [named({ source: "ai", operator: "satisfies", expected: "  " }), "AI check: (no criterion)"],
    [named({ source: "ai", operator: "satisfies", expected: "y".repeat(80) }), `AI check: ${"y".repeat(80)}`],
    [named({ source: "ai", operator: "satisfies", expected: long }), `AI check: ${"x".repeat(79)}…`],
    [named({ source: "ai", operator: "satisfies", expected: "has an id", label: "Ids" }), "Ids"],
  ])("%j", (assertion, name) => {
    expect(assertionName(assertion)).toBe(name);
  });
});

describe("suggestAssertions", () => {
  const json = [{ name: "Content-Type", value: "application/json; charset=utf-8" }];
  const shape = (list: Assertion[]) => list.map(({ source, path, operator, expected }) => [source, path, operator, expected]);

  it("suggests the status, the media type, a duration limit and the first five keys", () => {
    const body = '{"id":1,"first name":"x","a":1,"b":2,"c":3,"d":4}';
    const suggested = suggestAssertions({ statusCode: 200, headers: json, body, durationMs: 180 });
    expect(shape(suggested)).toEqual([
      ["status", "", "equals", "200"],
      ["header", "Content-Type", "equals", "application/json"],
      ["duration", "", "lessThan", "500"],
      ["json", "$.id", "exists", ""],
      ["json", "$['first name']", "exists", ""],
      ["json", "$.a", "exists", ""],
      ["json", "$.b", "exists", ""],
      ["json", "$.c", "exists", ""],
    ]);
    expect(new Set(suggested.map((a) => a.id)).size).toBe(8);
    expect(suggested.every((a) => a.enabled && a.label === "")).toBe(true);
  });

  it.each<[number, string]>([
    [180, "500"],
    [250, "500"],
    [251, "600"],
    [420, "900"],
    [450, "900"],
    [1234.5, "2500"],
  ])("a %d ms answer gets the limit %s", (durationMs, limit) => {
    const duration = suggestAssertions({ statusCode: 204, headers: [], body: "", durationMs }).find((a) => a.source === "duration");
    expect(duration?.expected).toBe(limit);
  });

  it("checks that a list is an array, and reads a key with quotes without them", () => {
    expect(shape(suggestAssertions({ statusCode: 200, headers: [], body: "[1]", durationMs: 1 })).slice(1)).toEqual([
      ["duration", "", "lessThan", "500"],
      ["json", "$", "isType", "array"],
    ]);
    const quoted = suggestAssertions({ statusCode: 200, headers: [], body: '{"it\'s":1,"$ok":2,"9":3}', durationMs: 1 });
    expect(quoted.filter((a) => a.source === "json").map((a) => a.path)).toEqual(["$['9']", "$['its']", "$.$ok"]);
  });

  it("suggests no header without a media type and nothing from a body that is not a JSON list or object", () => {
    for (const body of ["<html>", '"text"', "12", ""]) {
      const suggested = suggestAssertions({ statusCode: 500, headers: [{ name: "content-type", value: " ; charset=x" }], body, durationMs: 10 });
      expect(shape(suggested)).toEqual([
        ["status", "", "equals", "500"],
        ["duration", "", "lessThan", "500"],
      ]);
    }
  });
});
