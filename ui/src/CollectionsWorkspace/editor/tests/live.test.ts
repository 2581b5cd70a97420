// The live result of each check against the last response, as a table of states, and the checks
// "Generate from response" appends.
import { describe, expect, it } from "vitest";
import { newAssertion, type Assertion, type Resolve } from "../../../run/assertions";
import { resolveTemplates } from "../../../run/templates";
import { responseFacts, type LastResponse } from "../response";
import { liveCell, withSuggestions, type LiveCell } from "./live";

const answer: LastResponse = {
  statusCode: 200,
  headers: [{ name: "Content-Type", value: "application/json; charset=utf-8" }],
  body: new TextEncoder().encode('{"id":7,"name":"Zoë","empty":""}'),
  durationMs: 120,
};
const facts = responseFacts(answer);
const resolve: Resolve = (text) => resolveTemplates(text, { code: "200" });
const check = (fields: Partial<Assertion>): Assertion => ({ ...newAssertion(fields.source), ...fields });

describe("live cells", () => {
  it.each<[string, Partial<Assertion>, boolean, LiveCell]>([
    ["status equals 200", { source: "status", operator: "equals", expected: "200" }, true, { state: "pass", text: "200", detail: "" }],
    ["a resolved reference", { source: "status", operator: "equals", expected: "{{code}}" }, true, { state: "pass", text: "200", detail: "" }],
    [
      "an unresolved reference",
      { source: "status", operator: "equals", expected: "{{nowhere}}" },
      true,
      { state: "fail", text: "200", detail: 'Expected equals "{{nowhere}}", got "200".' },
    ],
    ["a missing header", { source: "header", path: "X-Missing", operator: "exists" }, true, { state: "fail", text: "missing", detail: "The value is missing from the response." }],
    ["an absent header that must not exist", { source: "header", path: "X-Missing", operator: "notExists" }, true, { state: "pass", text: "ok", detail: "" }],
    ["an empty JSON value that exists", { source: "json", path: "$.empty", operator: "exists" }, true, { state: "pass", text: "ok", detail: "" }],
    ["a JSON value", { source: "json", path: "$.name", operator: "equals", expected: "Zoë" }, true, { state: "pass", text: "Zoë", detail: "" }],
    // 32 characters, 33 bytes: "ë" is two bytes in UTF-8.
    ["the size in bytes", { source: "size", operator: "equals", expected: "33" }, true, { state: "pass", text: "33", detail: "" }],
    ["a disabled row after a send", { enabled: false, source: "status" }, true, { state: "off", text: "off" }],
    ["a disabled row before a send", { enabled: false, source: "status" }, false, { state: "notSent", text: "not sent yet" }],
    ["an enabled row before a send", { source: "status" }, false, { state: "notSent", text: "not sent yet" }],
    ["an AI check after a send", { source: "ai", operator: "satisfies", expected: "polite" }, true, { state: "judged", text: "judged on Send" }],
    ["an AI check before a send", { source: "ai", operator: "satisfies", expected: "polite" }, false, { state: "judged", text: "judged on Send" }],
    ["a disabled AI check", { enabled: false, source: "ai", operator: "satisfies" }, true, { state: "off", text: "off" }],
  ])("%s", (_, fields, sent, cell) => {
    expect(liveCell(check(fields), sent ? facts : null, resolve)).toEqual(cell);
  });

  it("a JSON check on a body that is not JSON fails with the JSON checks' own text", () => {
    const text = responseFacts({ ...answer, body: "<html>" });
    expect(liveCell(check({ source: "json", path: "$.id", operator: "exists" }), text, resolve)).toEqual({ state: "fail", text: "missing", detail: "The response body is not JSON." });
  });

  it("a resolver that throws gives a failed cell, not an exception", () => {
    const broken: Resolve = () => {
      throw new Error("no variables");
    };
    const cell = liveCell(check({ source: "status", operator: "equals", expected: "200" }), facts, broken);
    expect(cell).toEqual({ state: "fail", text: "missing", detail: "The check could not run: no variables" });
  });

  it("counts the size of a text body in UTF-8 bytes", () => {
    expect(responseFacts({ ...answer, body: "né✓" }).sizeBytes).toBe(6);
    expect(responseFacts(answer).body).toBe('{"id":7,"name":"Zoë","empty":""}');
  });
});

describe("generating from the response", () => {
  const key = (a: Assertion) => `${a.source}|${a.path}|${a.operator}|${a.expected}`;

  it("appends the suggestions once; a second press adds nothing", () => {
    const mine = check({ source: "status", operator: "equals", expected: "201" });
    const once = withSuggestions([mine], facts);
    expect(once[0]).toBe(mine);
    expect(once.slice(1).map(key)).toEqual([
      "header|Content-Type|equals|application/json",
      "duration||lessThan|500",
      "json|$.id|exists|",
      "json|$.name|exists|",
      "json|$.empty|exists|",
    ]);
    expect(withSuggestions(once, facts)).toEqual(once);
  });
});
