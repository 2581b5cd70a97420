// Settings between the server's JSON text and the snapshot's mapping.
import { describe, expect, it } from "vitest";
import { settingsFromJson, settingsToJson } from "./settingsJson";

describe("settings JSON", () => {
  it.each([
    ["", {}],
    ["  ", {}],
    ["{not json", {}],
    ["[1, 2]", {}],
    ["null", {}],
    ["5", {}],
    ['"text"', {}],
    ['{"http":{"timeoutMs":0}}', { http: { timeoutMs: 0 } }],
  ])("reads %j", (text, expected) => {
    expect(settingsFromJson(text)).toEqual(expected);
  });

  it("keeps a __proto__ key as an own key", () => {
    const settings = settingsFromJson('{"__proto__": {"polluted": true}}');
    expect(Object.getPrototypeOf(settings)).toBe(Object.prototype);
    expect(Object.keys(settings)).toEqual(["__proto__"]);
    expect(settingsToJson(settings)).toBe('{"__proto__":{"polluted":true}}');
  });

  it('writes an empty mapping as ""', () => {
    expect(settingsToJson({})).toBe("");
    expect(settingsToJson({ a: [1] })).toBe('{"a":[1]}');
  });
});
