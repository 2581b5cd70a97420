import { describe, expect, it } from "vitest";
import { childLocation, validateSchema, valueText } from "./schema";

const root = {
  components: {
    schemas: {
      Pet: { type: "object", required: ["id", "name"], properties: { id: { type: "integer" }, name: { type: "string" } } },
      Loop: { $ref: "#/components/schemas/Loop" },
      A: { $ref: "#/components/schemas/B" },
      B: { allOf: [{ $ref: "#/components/schemas/A" }], type: "string" },
      Cat: { type: "object", required: ["petType", "meow"], properties: { petType: { type: "string" }, meow: { type: "boolean" } } },
      Dog: { type: "object", required: ["petType", "bark"], properties: { petType: { type: "string" }, bark: { type: "boolean" } } },
      "a/b": { type: "string" },
      List: { type: "array", items: { $ref: "#/components/schemas/List" } },
      Secret: { type: "string", writeOnly: true },
    },
  },
};

describe("schema problems, one row per message", () => {
  const rows: Array<[string, unknown, unknown, string[]]> = [
    ["false schema", 1, false, ["$ is not allowed."]],
    ["true schema", { a: 1 }, true, []],
    ["missing schema", 3, undefined, []],
    ["type", "x", { type: "integer" }, ["$ should be integer, got string."]],
    ["type list", 1.5, { type: ["string", "integer"] }, ["$ should be string or integer, got number."]],
    ["number takes integer", 4, { type: "number" }, []],
    ["integer with .0 fraction", 4.0, { type: "integer" }, []],
    ["nullable in the type message", true, { type: "string", nullable: true }, ["$ should be string or null, got boolean."]],
    ["null allowed by nullable skips the rest", null, { type: "string", nullable: true, enum: ["a"] }, []],
    ["null allowed by x-nullable", null, { type: "object", "x-nullable": true, required: ["a"] }, []],
    ["null not allowed", null, { type: "string" }, ["$ should be string, got null."]],
    ["no further checks after a wrong type", 5, { type: "string", minLength: 3, enum: ["a"] }, ["$ should be string, got integer."]],
    ["enum", "c", { enum: ["a", "b"] }, ['$ is "c", not one of "a", "b".']],
    ["enum over 6 values", 9, { enum: [1, 2, 3, 4, 5, 6, 7] }, ["$ is 9, not one of 1, 2, 3, 4, 5, 6, ….", ]],
    ["enum of objects by value", { a: 1, b: 2 }, { enum: [{ b: 2, a: 1 }] }, []],
    ["const", 2, { const: 1 }, ["$ should be 1."]],
    ["shorter", "ab", { minLength: 3 }, ["$ is shorter than 3 characters."]],
    ["longer counts code points", "😀😀😀", { maxLength: 3 }, []],
    ["longer", "abcd", { maxLength: 3 }, ["$ is longer than 3 characters."]],
    ["pattern in Unicode mode", "😀", { pattern: "^.$" }, []],
    ["pattern", "abc", { pattern: "^\\d+$" }, ["$ does not match ^\\d+$."]],
    ["invalid pattern ignored", "abc", { pattern: "([" }, []],
    ["date-time", "2024-01-02 03:04:05.12+01:00", { format: "date-time" }, []],
    ["date-time lower t and z", "2024-01-02t03:04:05z", { format: "date-time" }, []],
    ["bad date-time", "2024-01-02", { format: "date-time" }, ['$ is not a valid date-time: "2024-01-02".']],
    ["date", "2024-1-02", { format: "date" }, ['$ is not a valid date: "2024-1-02".']],
    ["uuid any case", "A1B2C3D4-0000-1111-2222-333344445555", { format: "uuid" }, []],
    ["bad uuid", "a1b2c3d4", { format: "uuid" }, ['$ is not a valid uuid: "a1b2c3d4".']],
    ["email", "a b@c.d", { format: "email" }, ['$ is not a valid email: "a b@c.d".']],
    ["ipv4", "1.2.3.256", { format: "ipv4" }, ['$ is not a valid ipv4: "1.2.3.256".']],
    ["ipv4 fine", "10.0.0.255", { format: "ipv4" }, []],
    ["unknown format", "anything", { format: "hostname" }, []],
    ["minimum", 1, { minimum: 2 }, ["$ is 1, below the minimum 2."]],
    ["minimum reached", 2, { minimum: 2 }, []],
    ["boolean exclusive minimum", 2, { minimum: 2, exclusiveMinimum: true }, ["$ is 2, below the minimum 2."]],
    ["maximum", 5, { maximum: 4 }, ["$ is 5, above the maximum 4."]],
    ["boolean exclusive maximum", 4, { maximum: 4, exclusiveMaximum: true }, ["$ is 4, above the maximum 4."]],
    ["numeric exclusive minimum", 3, { exclusiveMinimum: 3 }, ["$ is 3, should be above 3."]],
    ["numeric exclusive maximum", 3, { exclusiveMaximum: 3 }, ["$ is 3, should be below 3."]],
    ["multipleOf", 7, { multipleOf: 2 }, ["$ is not a multiple of 2."]],
    ["multipleOf with a float quotient", 0.3, { multipleOf: 0.1 }, []],
    ["int32", 2147483648, { format: "int32" }, ["$ does not fit int32."]],
    ["fewer items", [1], { minItems: 2 }, ["$ has 1 items, fewer than 2."]],
    ["more items", [1, 2, 3], { maxItems: 2 }, ["$ has 3 items, more than 2."]],
    ["duplicate items", [{ a: 1 }, { a: 1 }], { uniqueItems: true }, ["$ has duplicate items."]],
    ["prefixItems then items", [1, "a", "b", 2], { prefixItems: [{ type: "integer" }], items: { type: "string" } }, ["$[3] should be string, got integer."]],
    ["required", {}, { required: ["a b", "it's"] }, ["$['a b'] is required but missing.", "$['it\\'s'] is required but missing."]],
    ["required writeOnly not missing", {}, { required: ["p"], properties: { p: { $ref: "#/components/schemas/Secret" } } }, []],
    ["writeOnly present", { p: "x" }, { properties: { p: { type: "string", writeOnly: true } } }, ["$.p is writeOnly and should not be in a response."]],
    ["fewer properties", {}, { minProperties: 1 }, ["$ has fewer than 1 properties."]],
    ["more properties", { a: 1, b: 2 }, { maxProperties: 1 }, ["$ has more than 1 properties."]],
    ["additionalProperties false", { a: 1, x: 2 }, { properties: { a: {} }, additionalProperties: false }, ["$.x is not allowed (additionalProperties is false)."]],
    ["additionalProperties false beside allOf", { a: 1, x: 2 }, { allOf: [{ properties: { x: {} } }], properties: { a: {} }, additionalProperties: false }, []],
    ["additionalProperties schema", { a: "x" }, { additionalProperties: { type: "integer" } }, ["$.a should be integer, got string."]],
    ["patternProperties before additionalProperties", { x1: "s", y: 1 }, { patternProperties: { "^x": { type: "integer" } }, additionalProperties: false }, ["$.x1 should be integer, got string.", "$.y is not allowed (additionalProperties is false)."]],
    ["allOf", 5, { allOf: [{ minimum: 6 }, { maximum: 4 }] }, ["$ is 5, below the minimum 6.", "$ is 5, above the maximum 4."]],
    ["anyOf with the closest hint", { id: 1 }, { anyOf: [{ required: ["a", "b"] }, { $ref: "#/components/schemas/Pet" }] }, ["$ matches none of the anyOf schemas (closest: $.name is required but missing)."]],
    ["anyOf tie goes to the first", 1, { anyOf: [{ type: "string" }, { minimum: 5 }] }, ["$ matches none of the anyOf schemas (closest: $ should be string, got integer)."]],
    ["anyOf matched", "s", { anyOf: [{ type: "integer" }, { type: "string" }] }, []],
    ["oneOf none", true, { oneOf: [{ type: "string" }, { type: "integer" }] }, ["$ matches none of the oneOf schemas (closest: $ should be string, got boolean)."]],
    ["oneOf many", 5, { oneOf: [{ type: "integer" }, { type: "number" }] }, ["$ matches 2 of the oneOf schemas; it should match exactly one."]],
    ["not", "a", { not: { type: "string" } }, ["$ matches a schema it must not match."]],
    ["ref with an escaped pointer", 1, { $ref: "#/components/schemas/a~1b" }, ["$ should be string, got integer."]],
    ["ref loop is empty", 1, { $ref: "#/components/schemas/Loop" }, []],
    ["ref loop through allOf keeps the rest", 1, { $ref: "#/components/schemas/A" }, ["$ should be string, got integer."]],
    ["non-local ref is empty", 1, { $ref: "other.yaml#/X" }, []],
    ["missing target is empty", 1, { $ref: "#/components/schemas/Nope" }, []],
    ["nested locations", { items: [{ "a-b": { c: 1 } }] }, { properties: { items: { items: { properties: { "a-b": { properties: { c: { type: "string" } } } } } } } }, ["$.items[0]['a-b'].c should be string, got integer."]],
  ];
  it.each(rows)("%s", (_name, value, schema, problems) => {
    expect(validateSchema(value, schema, root)).toEqual(problems);
  });

  it("checks a discriminated oneOf against the mapped schema only", () => {
    const schema = {
      oneOf: [{ $ref: "#/components/schemas/Cat" }, { $ref: "#/components/schemas/Dog" }],
      discriminator: { propertyName: "petType", mapping: { cat: "Cat" } },
    };
    expect(validateSchema({ petType: "cat", bark: true }, schema, root)).toEqual(["$.meow is required but missing."]);
    // No mapping entry: the listed reference whose last segment is the value.
    expect(validateSchema({ petType: "Dog" }, schema, root)).toEqual(["$.bark is required but missing."]);
    // A mapping in the pointer form.
    const pointed = { ...schema, discriminator: { propertyName: "petType", mapping: { d: "#/components/schemas/Dog" } } };
    expect(validateSchema({ petType: "d", meow: true }, pointed, root)).toEqual(["$.bark is required but missing."]);
  });
});

describe("limits", () => {
  it("stops once more than 20 problems are gathered", () => {
    const body = Array.from({ length: 30 }, () => "x");
    expect(validateSchema(body, { items: { type: "integer" } }, root)).toHaveLength(21);
  });

  it("does not follow nesting deeper than 64 levels, and a recursive schema does not hang", () => {
    let deep: unknown = "leaf";
    for (let i = 0; i < 100_000; i++) deep = [deep];
    expect(validateSchema(deep, { $ref: "#/components/schemas/List" }, root)).toEqual([]);
    let shallow: unknown = "leaf";
    for (let i = 0; i < 3; i++) shallow = [shallow];
    expect(validateSchema(shallow, { $ref: "#/components/schemas/List" }, root)).toEqual(["$[0][0][0] should be array, got string."]);
    // At 64 levels the leaf is still checked; at 65 it is not.
    const nested = (n: number) => {
      let v: unknown = "leaf";
      for (let i = 0; i < n; i++) v = [v];
      return v;
    };
    expect(validateSchema(nested(64), { $ref: "#/components/schemas/List" }, root)).toHaveLength(1);
    expect(validateSchema(nested(65), { $ref: "#/components/schemas/List" }, root)).toEqual([]);
  });
});

describe("texts", () => {
  it.each([
    ["$", "simple", "$.simple"],
    ["$", "_x$1", "$._x$1"],
    ["$", "1a", "$['1a']"],
    ["$", "it's", "$['it\\'s']"],
    ["$.a", 3, "$.a[3]"],
  ] as const)("child of %s by %s is %s", (loc, key, expected) => {
    expect(childLocation(loc, key)).toBe(expected);
  });

  it("cuts value texts longer than 40 characters to 39 and an ellipsis, counting code points", () => {
    expect(valueText("a".repeat(38))).toBe(`"${"a".repeat(38)}"`);
    expect(valueText("a".repeat(39))).toBe(`"${"a".repeat(38)}…`);
    expect(valueText("😀".repeat(38))).toBe(`"${"😀".repeat(38)}"`);
  });
});
