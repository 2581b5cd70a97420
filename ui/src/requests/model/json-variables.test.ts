import { describe, expect, it } from "vitest";
import { prettyJsonWithVariables } from "./json-variables";

describe("prettyJsonWithVariables", () => {
  it.each([
    ['{"a":{{n}},"b":"{{ s }}"}', '{\n  "a": {{n}},\n  "b": "{{s}}"\n}'],
    ["[{{a}},{{ b }}]", "[\n  {{a}},\n  {{ b }}\n]"],
    ['{"auth":"Bearer {{token}}","n":{{count}}}', '{\n  "auth": "Bearer {{token}}",\n  "n": {{count}}\n}'],
    ['{"q":"say \\"{{x}}\\"","k":"{{$guid}}"}', '{\n  "q": "say \\"{{x}}\\"",\n  "k": "{{$guid}}"\n}'],
    ['{"a": 1}', '{\n  "a": 1\n}'],
    ["  ", "  "],
    ["", ""],
  ])("prints %s", (text, expected) => {
    expect(prettyJsonWithVariables(text)).toBe(expected);
  });

  it.each(['{"a":', '{"a": {{n}', "{{a}} {{b}}", '{"a": {{two words}}}'])("throws on %s", (text) => {
    expect(() => prettyJsonWithVariables(text)).toThrow(SyntaxError);
  });
});
