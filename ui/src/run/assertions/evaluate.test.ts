// @vitest-environment node
// Evaluating one assertion: a table of (assertion, response) rows against passed, actual, the
// resolved expected text and the one-line detail.
import { describe, expect, it } from "vitest";
import { evaluateAssertion, type Assertion, type AssertionOperator, type AssertionSource, type ResponseFacts } from ".";

const standard = '{"items":[1,2],"ok":true,"o":{"a":1},"z":null}';
function facts(body = standard, more: Partial<ResponseFacts> = {}): ResponseFacts {
  return {
    statusCode: 200,
    headers: [
      { name: "Content-Type", value: "application/json; charset=utf-8" },
      { name: "content-type", value: "x" },
    ],
    body,
    durationMs: 180,
    sizeBytes: new TextEncoder().encode(body).length,
    ...more,
  };
}

function check(source: AssertionSource, operator: AssertionOperator, expected: string, path = ""): Assertion {
  return { id: "a1", enabled: true, source, operator, expected, path, label: "" };
}

const vars: Record<string, string> = { code: "200", limit: " 1000 ms " };
const resolve = (text: string) => text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => vars[name] ?? whole);

type Outcome = { passed: boolean; actual: string; expected?: string; detail: string };
const pass = (actual: string, expected?: string): Outcome => ({ passed: true, actual, detail: "", ...(expected !== undefined ? { expected } : {}) });
const fail = (actual: string, detail: string, expected?: string): Outcome => ({ passed: false, actual, detail, ...(expected !== undefined ? { expected } : {}) });

const contentType = "application/json; charset=utf-8, x";
const long = "é".repeat(151) + "😀".repeat(100);

const rows: Array<[string, Assertion, ResponseFacts, Outcome]> = [
  // status, duration, size: numbers
  ["status equals 200", check("status", "equals", " 200 "), facts(), pass("200", "200")],
  ["status equals 201", check("status", "equals", "201"), facts(), fail("200", 'Expected equals "201", got "200".', "201")],
  ["status equals a resolved variable", check("status", "equals", "{{code}}"), facts(), pass("200", "200")],
  ["status notEquals 404", check("status", "notEquals", "404"), facts(), pass("200")],
  ["status lessThan a word", check("status", "lessThan", "abc"), facts(), fail("200", 'Cannot compare "200" with "abc" as numbers.')],
  ["status lessThan itself", check("status", "lessThan", "200"), facts(), fail("200", 'Expected is less than "200", got "200".')],
  ["status at most itself", check("status", "lessThanOrEqual", "200"), facts(), pass("200")],
  ["status at least 2e2", check("status", "greaterThanOrEqual", "2e2"), facts(), pass("200")],
  ["status greater than .5", check("status", "greaterThan", ".5"), facts(), pass("200")],
  ["status equals 0x10 is no number", check("status", "equals", "0xC8"), facts(), fail("200", 'Expected equals "0xC8", got "200".')],
  ["status matches a pattern on its text", check("status", "matches", "^2\\d\\d$"), facts(), pass("200")],
  ["status exists", check("status", "exists", "ignored"), facts(), pass("200", "")],
  ["satisfies is not for status", check("status", "satisfies", "x"), facts(), fail("200", "Unknown operator satisfies.")],
  ["duration lessThan 1000 ms", check("duration", "lessThan", "1000 ms"), facts(), pass("180", "1000 ms")],
  ["duration lessThan 1000MS", check("duration", "lessThan", "1000MS"), facts(), pass("180")],
  ["duration lessThan a resolved limit", check("duration", "lessThan", "{{limit}}"), facts(), pass("180", "1000 ms")],
  ["duration lessThan 150", check("duration", "lessThan", "150"), facts(), fail("180", 'Expected is less than "150", got "180".')],
  ["duration equals 180 ms", check("duration", "equals", "180 ms"), facts(), pass("180")],
  ["duration lessThan Infinity", check("duration", "lessThan", "Infinity"), facts(), fail("180", 'Cannot compare "180" with "Infinity" as numbers.')],
  ["duration lessThan 12abc", check("duration", "lessThan", "12abc"), facts(), fail("180", 'Cannot compare "180" with "12abc" as numbers.')],
  ["size equals nothing on an empty body", check("size", "equals", ""), facts("", { sizeBytes: 0 }), fail("0", 'Expected equals "", got "0".', "")],
  ["size lessThan nothing", check("size", "lessThan", ""), facts("", { sizeBytes: 0 }), fail("0", 'Cannot compare "0" with "" as numbers.')],
  // header
  ["header contains json, all values joined", check("header", "contains", "json", "Content-Type"), facts(), pass(contentType)],
  ["header name in any case and blanks", check("header", "equals", "x", " CONTENT-type "), facts(), fail(contentType, `Expected equals "x", got "${contentType}".`)],
  ["header without a name", check("header", "exists", "", ""), facts(), fail("", "No header name given.")],
  ["header missing exists", check("header", "exists", "", "X-Missing"), facts(), fail("", "The value is missing from the response.")],
  ["header missing notExists", check("header", "notExists", "", "X-Missing"), facts(), pass("")],
  ["header present notExists", check("header", "notExists", "", "content-type"), facts(), fail(contentType, `Expected no value, got ${contentType}.`)],
  ["header missing equals", check("header", "equals", "a", "X-Missing"), facts(), fail("", "The value is missing from the response.")],
  ["header notContains", check("header", "notContains", "xml", "Content-Type"), facts(), pass(contentType)],
  ["header matches with flags", check("header", "matches", "/^APPLICATION\\/JSON/i", "Content-Type"), facts(), pass(contentType)],
  // body
  ["body matches /^ok$/i", check("body", "matches", "/^ok$/i"), facts("OK"), pass("OK")],
  ["body matches with g dropped", check("body", "matches", "/ok/gi"), facts("OK"), pass("OK")],
  ["a text with unknown flags is the whole pattern", check("body", "matches", "/a/x"), facts("see /a/x"), pass("see /a/x")],
  ["an invalid pattern", check("body", "matches", "/(/i"), facts("OK"), fail("OK", '"/(/i" is not a valid regular expression.')],
  ["an invalid bare pattern", check("body", "matches", "a["), facts("OK"), fail("OK", '"a[" is not a valid regular expression.')],
  ["an empty body does not exist", check("body", "exists", ""), facts(""), fail("", "The value is missing from the response.")],
  ["an empty body notExists", check("body", "notExists", ""), facts(""), pass("")],
  ["an empty body contains nothing", check("body", "contains", "a"), facts(""), fail("", "The value is missing from the response.")],
  ["body contains the empty text", check("body", "contains", ""), facts("abc"), pass("abc")],
  ["body equals is exact", check("body", "equals", "ok"), facts("OK"), fail("OK", 'Expected equals "ok", got "OK".')],
  [
    "long values are cut at 200 units without splitting a pair",
    check("body", "equals", "x"),
    facts(long),
    fail(long, `Expected equals "x", got "${"é".repeat(151)}${"😀".repeat(24)}…".`),
  ],
  ["body schema: required", check("body", "jsonSchema", '{"type":"object","required":["id"]}'), facts('{"items":[1,"x"]}'), fail('{"items":[1,"x"]}', "$.id is required.")],
  [
    "body schema: nested items",
    check("body", "jsonSchema", '{"properties":{"items":{"items":{"type":"integer"}}}}'),
    facts('{"id":1,"items":[1,"x"]}'),
    fail('{"id":1,"items":[1,"x"]}', "$.items[1] should be integer, got string."),
  ],
  ["body schema passes", check("body", "jsonSchema", '{"type":"object"}'), facts(), pass(standard)],
  ["body schema on a body that is not JSON", check("body", "jsonSchema", "{}"), facts("<html>"), fail("<html>", "The value is not JSON.")],
  ["a schema that is not JSON", check("body", "jsonSchema", "{type: object}"), facts(), fail(standard, "The schema is not valid JSON.")],
  // json
  ["json items.length", check("json", "equals", "2", "items.length"), facts(), pass("2")],
  ["json boolean equals TRUE", check("json", "equals", "TRUE", "$.ok"), facts(), pass("true")],
  ["json boolean equals 1", check("json", "equals", "1", "$.ok"), facts(), fail("true", 'Expected equals "1", got "true".')],
  ["json object equals its compact JSON", check("json", "equals", '{"a":1}', "$.o"), facts(), pass('{"a":1}')],
  ["json object equals spaced JSON", check("json", "equals", ' { "a" : 1 } ', "$.o"), facts(), pass('{"a":1}', '{ "a" : 1 }')],
  ["json object equals other JSON", check("json", "equals", '{"a":2}', "$.o"), facts(), fail('{"a":1}', 'Expected equals "{"a":2}", got "{"a":1}".')],
  ["json object equals no JSON", check("json", "equals", "{a:1}", "$.o"), facts(), fail('{"a":1}', 'Expected equals "{a:1}", got "{"a":1}".')],
  ["json object notEquals no JSON", check("json", "notEquals", "{a:1}", "$.o"), facts(), pass('{"a":1}')],
  ["json list equals in order", check("json", "equals", "[1, 2]", "$.items"), facts(), pass("[1,2]")],
  ["json list equals out of order", check("json", "equals", "[2,1]", "$.items"), facts(), fail("[1,2]", 'Expected equals "[2,1]", got "[1,2]".')],
  ["json null exists", check("json", "exists", "", "$.z"), facts(), pass("null")],
  ["json null equals null", check("json", "equals", "null", "$.z"), facts(), pass("null")],
  ["json null equals NULL", check("json", "equals", "NULL", "$.z"), facts(), fail("null", 'Expected equals "NULL", got "null".')],
  ["json missing notExists", check("json", "notExists", "", "$.q"), facts(), pass("")],
  ["json missing exists", check("json", "exists", "", "$.q"), facts(), fail("", "The value is missing from the response.")],
  ["json missing equals", check("json", "equals", "1", "$.q"), facts(), fail("", "The value is missing from the response.")],
  ["json path a..b", check("json", "exists", "", "a..b"), facts(), fail("", '"a..b" is not a JSON path this runner reads (use $.a.b[0] or a.b).')],
  ["json on a body that is not JSON", check("json", "exists", "", "$.a"), facts("nope"), fail("", "The response body is not JSON.")],
  ["json on an empty body", check("json", "notExists", "", "$.a"), facts(""), fail("", "The response body is not JSON.")],
  ["json isType string on a boolean", check("json", "isType", "string", "$.ok"), facts(), fail("true", "Expected type string, got boolean.")],
  ["json isType Array", check("json", "isType", "Array", "$.items"), facts(), pass("[1,2]")],
  ["json isType null", check("json", "isType", "null", "$.z"), facts(), pass("null")],
  ["json isType object of the whole body", check("json", "isType", "object", ""), facts(), pass(standard)],
  ["json list contains an equal element", check("json", "contains", "2", "$.items"), facts(), pass("[1,2]")],
  ["json list contains no such element", check("json", "contains", "3", "$.items"), facts(), fail("[1,2]", 'Expected contains "3", got "[1,2]".')],
  ["json list notContains", check("json", "notContains", "3", "$.items"), facts(), pass("[1,2]")],
  ["json list contains by text is not enough", check("json", "contains", "[1", "$.items"), facts(), fail("[1,2]", 'Expected contains "[1", got "[1,2]".')],
  ["json object contains by its text", check("json", "contains", '"a"', "$.o"), facts(), pass('{"a":1}')],
  ["json 1.0 equals 1", check("json", "equals", "1", "n"), facts('{"n":1.0}'), pass("1")],
  ["json 1 equals 1.0", check("json", "equals", "1.0", "n"), facts('{"n":1}'), pass("1")],
  ["json number equals nothing", check("json", "equals", "", "n"), facts('{"n":0}'), fail("0", 'Expected equals "", got "0".')],
  ["json text compared as a number", check("json", "lessThan", "13", "t"), facts('{"t":" 12 ms"}'), pass(" 12 ms")],
  ["json boolean compared", check("json", "greaterThan", "0", "$.ok"), facts(), fail("true", 'Cannot compare "true" with "0" as numbers.')],
  ["json key with a blank", check("json", "equals", "1", "$['a b']"), facts('{"a b":1}'), pass("1")],
  ["json text equals", check("json", "equals", "Ann", "$.name"), facts('{"name":"Ann"}'), pass("Ann")],
  ["json value schema at its own root", check("json", "jsonSchema", '{"items":{"type":"integer"}}', "$.items"), facts('{"items":[1,"x"]}'), fail('[1,"x"]', "$[1] should be integer, got string.")],
  ["json text value schema must be JSON", check("json", "jsonSchema", "{}", "$.name"), facts('{"name":"Ann"}'), fail("Ann", "The value is not JSON.")],
  ["json text value schema parses the text", check("json", "jsonSchema", '{"type":"array"}', "$.raw"), facts('{"raw":"[1]"}'), pass("[1]")],
  // ai outside a judge
  ["ai outside a judge", check("ai", "satisfies", "has an id"), facts(), fail("", "AI checks run with a local AI model on Send and in collection runs in the Quelvar app and CLI.")],
];

describe("evaluateAssertion", () => {
  it.each(rows)("%s", (_, assertion, response, outcome) => {
    expect(evaluateAssertion(assertion, response, resolve)).toMatchObject({ assertionId: "a1", ...outcome });
  });

  it("gives exists and notExists an empty expected text and names them", () => {
    expect(evaluateAssertion(check("json", "exists", "zzz", "$.ok"), facts(), resolve)).toEqual({
      assertionId: "a1",
      name: "JSON $.ok exists",
      expected: "",
      passed: true,
      actual: "true",
      detail: "",
    });
    expect(evaluateAssertion(check("status", "equals", "{{code}}"), facts(), resolve).name).toBe("Status code equals 200");
  });

  it("turns a failing resolver into a failed result", () => {
    const throwing = () => {
      throw new Error("bad map");
    };
    expect(evaluateAssertion(check("status", "equals", "200"), facts(), throwing)).toMatchObject({
      passed: false,
      detail: "The check could not run: bad map",
    });
  });
});
