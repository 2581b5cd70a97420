// @vitest-environment node
// Templates: names, one-pass resolution with own keys only, dynamic-only filling, and the file
// format's masking reading the same references as templates.
import { describe, expect, it } from "vitest";
import { isLiteralSecret } from "../../disk/format/mask";
import { generateDynamicOnly, resolveTemplates, templateNames, type VariableMap } from ".";

const withProto: VariableMap = JSON.parse('{"__proto__": "proto value"}');

describe("templateNames", () => {
  it.each<[string, string[]]>([
    ["{{a}}/{{ b.c }}/{{a}}", ["a", "b.c", "a"]],
    ["{{$randomInt}}-{{x_y-z}}", ["$randomInt", "x_y-z"]],
    ["{{user id}} {a} {{}} {{ }} {{a", []],
    ["{{{a}}}", ["a"]],
    ["{{\ta\n}}", ["a"]],
  ])("%j", (text, names) => {
    expect(templateNames(text)).toEqual(names);
  });
});

describe("resolveTemplates", () => {
  it.each<[string, string, VariableMap, string]>([
    [
      "own keys, blanks in braces, no second pass, inherited names stay",
      "{{ user.id }}|{{user id}}|{{other}}|{{constructor}}",
      { "user.id": "7", other: "{{x}}", x: "no" },
      "7|{{user id}}|{{x}}|{{constructor}}",
    ],
    ["Object members are not variables", "{{toString}}{{hasOwnProperty}}{{__proto__}}", {}, "{{toString}}{{hasOwnProperty}}{{__proto__}}"],
    ["an own __proto__ key is a variable", "{{__proto__}}", withProto, "proto value"],
    ["own keys named like members", "{{constructor}}/{{toString}}", { constructor: "c", toString: "t" } as VariableMap, "c/t"],
    ["the map beats a dynamic name", "{{$randomInt}}", { $randomInt: "42" }, "42"],
    ["replacement patterns in values are literal", "{{a}}", { a: "$&$1$$" }, "$&$1$$"],
    ["an unknown $ name stays", "{{$nope}}", {}, "{{$nope}}"],
    ["an empty value", "[{{a}}]", { a: "" }, "[]"],
  ])("%s", (_, text, vars, expected) => {
    expect(resolveTemplates(text, vars)).toBe(expected);
  });

  it("does not change the map", () => {
    const vars = Object.freeze({ a: "{{b}}", b: "1" });
    expect(resolveTemplates("{{a}}{{b}}{{$randomInt}}", vars)).toMatch(/^\{\{b\}\}1\d+$/);
    expect(vars).toEqual({ a: "{{b}}", b: "1" });
  });

  it("gives $randomInt a fresh whole number 0 to 1000 at each use", () => {
    const values = Array.from({ length: 100 }, () => resolveTemplates("{{$randomInt}}", {}));
    for (const value of values) {
      expect(value).toMatch(/^\d{1,4}$/);
      expect(Number(value)).toBeLessThanOrEqual(1000);
    }
    expect(new Set(values).size).toBeGreaterThan(1);
    const [first, second] = resolveTemplates("{{$guid}} {{$guid}}", {}).split(" ");
    expect(first).not.toBe(second);
  });
});

describe("generateDynamicOnly", () => {
  it("fills dynamic names the map does not define and leaves everything else", () => {
    const before = Math.floor(Date.now() / 1000);
    const text = generateDynamicOnly("{{$timestamp}}/{{a}}/{{$nope}}", { a: "x" });
    const after = Math.floor(Date.now() / 1000);
    const match = /^(\d+)\/\{\{a\}\}\/\{\{\$nope\}\}$/.exec(text);
    expect(match).not.toBeNull();
    expect(Number(match![1])).toBeGreaterThanOrEqual(before);
    expect(Number(match![1])).toBeLessThanOrEqual(after);
    expect(generateDynamicOnly("{{ $timestamp }}", { $timestamp: "mine" })).toBe("{{ $timestamp }}");
  });
});

describe("masking reads references as templates do", () => {
  it.each(["{{token}}", "{{ token }}", "Bearer {{$guid}}", "{{a.b-c_$}}", "{{token", "{token}", "{{to ken}}", "{{}}", "plain"])(
    "%j",
    (value) => {
      expect(isLiteralSecret(value)).toBe(templateNames(value).length === 0);
    },
  );
});
