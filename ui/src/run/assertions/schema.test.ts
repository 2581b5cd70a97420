// @vitest-environment node
// The schema subset: every failure sentence once with its location, the keywords that pass, the
// first failure winning, and what the subset leaves alone.
import { describe, expect, it } from "vitest";
import { checkSchema } from ".";

describe("checkSchema", () => {
  it.each<[string, unknown, unknown, string | null]>([
    ["false allows nothing", 1, false, "$ is not allowed."],
    ["true allows anything", { a: 1 }, true, null],
    ["absent allows anything", { a: 1 }, undefined, null],
    ["type one name", "x", { type: "number" }, "$ should be number, got string."],
    ["type a list", null, { type: ["string", "integer"] }, "$ should be string or integer, got null."],
    ["integer takes whole numbers", 3, { type: "integer" }, null],
    ["integer refuses fractions", 3.5, { type: "integer" }, "$ should be integer, got number."],
    ["array and object type names", [], { type: "object" }, "$ should be object, got array."],
    ["enum", "c", { enum: ["a", { b: 1 }] }, "$ is not one of the allowed values."],
    ["enum by structure", { b: 1 }, { enum: ["a", { b: 1 }] }, null],
    ["const", 2, { const: { v: [1] } }, '$ should be {"v":[1]}.'],
    ["const null", null, { const: null }, null],
    ["minLength", "ab", { minLength: 3 }, "$ is shorter than 3."],
    ["maxLength", "abcd", { maxLength: 3 }, "$ is longer than 3."],
    ["lengths count characters, not halves of pairs", "😀😀😀", { maxLength: 3 }, null],
    ["pattern", "abc", { pattern: "^\\d+$" }, "$ does not match ^\\d+$."],
    ["pattern is not anchored", "x12y", { pattern: "\\d+" }, null],
    ["invalid pattern", "abc", { pattern: "(" }, "$: invalid pattern in schema."],
    ["minimum", 1, { minimum: 2 }, "$ is below 2."],
    ["maximum", 3, { maximum: 2.5 }, "$ is above 2.5."],
    ["bounds are inclusive", 2, { minimum: 2, maximum: 2 }, null],
    ["minItems", [1], { minItems: 2 }, "$ has fewer than 2 items."],
    ["maxItems", [1, 2, 3], { maxItems: 2 }, "$ has more than 2 items."],
    ["items at their index", [1, "x"], { items: { type: "integer" } }, "$[1] should be integer, got string."],
    ["required", {}, { required: ["id"] }, "$.id is required."],
    ["properties at their key", { a: { b: "x" } }, { properties: { a: { properties: { b: { type: "number" } } } } }, "$.a.b should be number, got string."],
    ["properties only for present keys", {}, { properties: { a: { type: "number" } } }, null],
    ["additionalProperties false", { a: 1, b: 2 }, { properties: { a: {} }, additionalProperties: false }, "$.b is not allowed."],
    ["a property schema of false", { a: 1 }, { properties: { a: false } }, "$.a is not allowed."],
    ["nested list in object", { list: [{ id: 1 }, {}] }, { properties: { list: { items: { required: ["id"] } } } }, "$.list[1].id is required."],
    ["the first failure wins", { a: "x" }, { type: "object", required: ["id"], properties: { a: { type: "number" } } }, "$.id is required."],
    ["type before the other keywords", "", { type: "integer", minLength: 1 }, "$ should be integer, got string."],
    ["keywords for other types are ignored", 5, { minLength: 10, items: false, required: ["x"] }, null],
    ["unknown keywords are ignored", "x", { format: "email", oneOf: [false], $ref: "#/x" }, null],
    ["keywords of the wrong kind are ignored", "x", { minLength: "9", pattern: 3 }, null],
    ["tuple items are ignored", [1, "x"], { items: [{ type: "string" }] }, null],
  ])("%s", (_, value, schema, failure) => {
    expect(checkSchema(value, schema)).toBe(failure);
  });
});
