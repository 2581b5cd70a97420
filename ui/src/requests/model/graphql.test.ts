import { describe, expect, it } from "vitest";
import { graphqlBody, hasGraphqlErrors, operationNameCheck, operationNames } from "./graphql";

describe("graphqlBody", () => {
  it.each<[string, string, string, object]>([
    ["{ a }", "", "", { query: "{ a }" }],
    ["query A { a }", ' {"x": 1} ', " A ", { query: "query A { a }", operationName: "A", variables: { x: 1 } }],
    ["q", "  ", "  ", { query: "q" }],
  ])("builds %j", (query, variables, name, expected) => {
    const text = graphqlBody(query, variables, name);
    expect(JSON.parse(text)).toEqual(expected);
    expect(text).toBe(JSON.stringify(expected, null, 2));
  });

  it("throws the variables' parse error", () => {
    expect(() => graphqlBody("q", "{x:")).toThrow(SyntaxError);
  });
});

describe("operation names", () => {
  it("finds names after query, mutation and subscription as whole words", () => {
    expect(operationNames("query A { x } mutation B($v: Int) { y } subscription C { z } myquery D { } { query }")).toEqual(["A", "B", "C"]);
    expect(operationNames("{ a }")).toEqual([]);
  });

  it.each([
    ["query A { a } mutation B { b }", "", "warning", true, "Select one operation to run: A, B."],
    ["query A { a } mutation B { b }", "B", "ok", true, "Running B."],
    ["query A { a } mutation B { b }", "C", "error", true, 'Operation name "C" was set, but the query defines: A, B.'],
    ["query A { a }", "", "muted", false, "Operation name is optional. Leave it empty to run A."],
    ["query A { a }", "A", "muted", false, "Operation name is optional. Leave it empty to run A."],
    ["{ a }", "", "muted", false, "Operation name is only needed for named GraphQL documents with multiple operations."],
    [
      "{ a }",
      "X",
      "error",
      false,
      'Operation name "X" was set, but the query does not define a named operation. Leave Operation name empty or name the query.',
    ],
  ])("advises on %j with name %j", (query, name, tone, required, message) => {
    expect(operationNameCheck(query, name)).toMatchObject({ tone, required, message });
  });

  it.each([
    ['{"errors":[{"message":"x"}]}', true],
    ['{"errors":[]}', false],
    ['{"data":{}}', false],
    ['[{"errors":[1]}]', false],
    ["not json", false],
  ])("hasGraphqlErrors(%s) is %s", (text, expected) => {
    expect(hasGraphqlErrors(text)).toBe(expected);
  });
});
