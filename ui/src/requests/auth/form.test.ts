// Form encoding as the token request and the signing need it, and reading a form body back.
import { describe, expect, it } from "vitest";
import { appendQuery, formBody, formEncode, formFields, strictEncode } from "./form";

describe("form encoding", () => {
  it.each([
    ["a b", "a+b", "a%20b"],
    ["!'()*", "%21%27%28%29%2A", "%21%27%28%29%2A"],
    ["a+b&c=d", "a%2Bb%26c%3Dd", "a%2Bb%26c%3Dd"],
    ["-._~", "-._~", "-._~"],
    ["é/€", "%C3%A9%2F%E2%82%AC", "%C3%A9%2F%E2%82%AC"],
  ])("%j is %j in a form, %j strictly", (text, form, strict) => {
    expect(formEncode(text)).toBe(form);
    expect(strictEncode(text)).toBe(strict);
  });

  it("joins fields in their order", () => {
    expect(formBody([["grant_type", "x y"], ["scope", "a"]])).toBe("grant_type=x+y&scope=a");
  });

  it("reads a form body: + as a blank, the first of a repeated name, bad escapes as written", () => {
    expect(Object.fromEntries(formFields(" a=1+2&b=%zz&a=3&c&=e\n"))).toEqual({ a: "1 2", b: "%zz", c: "", "": "e" });
  });

  it.each([
    ["http://h/p", "x=1", "http://h/p?x=1"],
    ["http://h/p?", "x=1", "http://h/p?x=1"],
    ["http://h/p?a=1", "x=1", "http://h/p?a=1&x=1"],
    ["http://h/p?a=1#f", "x=1", "http://h/p?a=1&x=1#f"],
    ["http://h/p#f?no", "x=1", "http://h/p?x=1#f?no"],
  ])("appends to %j", (url, query, expected) => {
    expect(appendQuery(url, query)).toBe(expected);
  });
});
