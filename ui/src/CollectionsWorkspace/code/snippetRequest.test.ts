// The snippet request: method, URL and header normalising, whether a body goes out, the time-out
// in seconds, the indentation unit, and body trimming that never parses the body.
import { describe, expect, it } from "vitest";
import { defaultOptions } from "./languages";
import { snippetRequest, trimJsonBody } from "./snippetRequest";

const options = defaultOptions("curl");
const make = (source: Partial<Parameters<typeof snippetRequest>[0]>, change = {}) =>
  snippetRequest({ method: "POST", url: "http://h/x", headers: [], body: "b", ...source }, { ...options, ...change });

describe("snippetRequest", () => {
  it.each([
    ["POST", "b", true],
    ["put", "b", true],
    ["GET", "b", false],
    ["HEAD", "b", false],
    ["", "b", false],
    ["DELETE", "", false],
  ])("%s with body %j: hasBody %s", (method, body, hasBody) => {
    expect(make({ method, body }).hasBody).toBe(hasBody);
  });

  it("upper-cases the method, trims the URL and header names, skips blank names and finds the content type", () => {
    const r = make({
      method: " patch ",
      url: "  http://h/x?q=1 ",
      headers: [
        { name: "", value: "skipped" },
        { name: "  ", value: "skipped" },
        { name: " content-TYPE ", value: "text/plain" },
        { name: "X-A", value: " kept " },
      ],
    });
    expect([r.method, r.url, r.contentType]).toEqual(["PATCH", "http://h/x?q=1", "text/plain"]);
    expect(r.headers).toEqual([
      { name: "content-TYPE", value: "text/plain" },
      { name: "X-A", value: " kept " },
    ]);
    expect(make({ method: "" }).method).toBe("GET");
    expect(make({}).contentType).toBe("");
  });

  it.each([
    [0, ""],
    [1500, "1.5"],
    [1000, "1"],
    [250, "0.25"],
    [86_400_000, "86400"],
  ])("a time-out of %s ms is %j seconds", (timeoutMs, seconds) => {
    expect(make({}, { timeoutMs }).seconds).toBe(seconds);
  });

  it("builds the indentation unit", () => {
    expect(make({}, { indentCount: 3, indentType: "space" }).indent).toBe("   ");
    expect(make({}, { indentCount: 2, indentType: "tab" }).indent).toBe("\t\t");
  });

  it("trims the body only when asked", () => {
    expect(make({ body: '{ "a": 1 }' }).body).toBe('{ "a": 1 }');
    expect(make({ body: '{ "a": 1 }' }, { trimBody: true }).body).toBe('{"a":1}');
  });
});

describe("trimJsonBody", () => {
  it.each([
    ['{"a": {{n}} }', '{"a":{{n}}}'],
    ['{\n  "a b": "c  d",\n\t"e": [1, 2]\n}', '{"a b":"c  d","e":[1,2]}'],
    ['[ "x\\" y", "\\\\" , "\\u0041 " ]', '["x\\" y","\\\\","\\u0041 "]'],
    ['  { "a" : 1 }', '{"a":1}'],
    ['{"open": "no end  ', '{"open":"no end  '],
    ["a = 1", "a = 1"],
    ["<x> </x>", "<x> </x>"],
    ["", ""],
  ])("%j → %j", (body, trimmed) => {
    expect(trimJsonBody(body)).toBe(trimmed);
  });
});
