// Evaluating one no-code assertion against the facts of a response: read the value its source
// names, apply the operator, and say in one line what was expected and what arrived. Never throws.
import type { Header } from "../../requests/roads/types";
import { assertionTexts as texts } from "../strings";
import { assertionName } from "./names";
import { operatorLabel, type Assertion, type AssertionResult } from "./records";
import { checkSchema } from "./schema";
import { readJsonPath } from "./jsonPath";
import { asNumber, cutText, parseJson, typeName, valueText } from "./values";

export interface ResponseFacts {
  statusCode: number;
  headers: readonly Header[];
  body: string;
  durationMs: number;
  sizeBytes: number;
}

/** Resolves the templates of an expected text. */
export type Resolve = (text: string) => string;

type Read = { present: true; value: unknown } | { present: false } | { failure: string };

const detailLimit = 200;

function readActual(assertion: Assertion, facts: ResponseFacts): Read {
  switch (assertion.source) {
    case "status":
      return { present: true, value: facts.statusCode };
    case "duration":
      return { present: true, value: facts.durationMs };
    case "size":
      return { present: true, value: facts.sizeBytes };
    case "body":
      return facts.body === "" ? { present: false } : { present: true, value: facts.body };
    case "header": {
      const name = assertion.path.trim().toLowerCase();
      if (name === "") return { failure: texts.noHeaderName };
      const values = facts.headers.filter((header) => header.name.trim().toLowerCase() === name).map((header) => header.value);
      return values.length === 0 ? { present: false } : { present: true, value: values.join(", ") };
    }
    case "json": {
      const body = parseJson(facts.body);
      if (!body.ok) return { failure: texts.bodyNotJson };
      const read = readJsonPath(body.value, assertion.path);
      if (read.kind === "invalid") return { failure: texts.unreadablePath(assertion.path.trim()) };
      return read.kind === "found" ? { present: true, value: read.value } : { present: false };
    }
    case "ai":
      return { failure: texts.aiOutsideJudge };
  }
}

function equalsExpected(value: unknown, expected: string): boolean {
  if (typeof value === "number") return asNumber(expected) === value;
  if (typeof value === "boolean") return expected.toLowerCase() === String(value);
  if (value === null) return expected === "null";
  if (typeof value === "object") {
    const parsed = parseJson(expected);
    return parsed.ok && JSON.stringify(parsed.value) === JSON.stringify(value);
  }
  return valueText(value) === expected;
}

function containsExpected(value: unknown, expected: string): boolean {
  if (Array.isArray(value)) return value.some((item) => equalsExpected(item, expected));
  return valueText(value).includes(expected);
}

/** "/body/flags" with flags among g, i, m, s, u, y ("g" dropped, so a test keeps no state); any other text is the whole pattern. */
function expression(text: string): RegExp {
  const last = text.lastIndexOf("/");
  if (text.startsWith("/") && last > 0 && /^[gimsuy]*$/.test(text.slice(last + 1))) {
    return new RegExp(text.slice(1, last), text.slice(last + 1).replace(/g/g, ""));
  }
  return new RegExp(text);
}

type Verdict = { passed: boolean; detail?: string };

function compare(operator: Assertion["operator"], value: unknown, expected: string, actual: string): Verdict {
  const left = asNumber(value);
  const right = asNumber(expected);
  if (left === undefined || right === undefined) {
    return { passed: false, detail: texts.cannotCompare(cutText(actual, detailLimit), cutText(expected, detailLimit)) };
  }
  switch (operator) {
    case "lessThan":
      return { passed: left < right };
    case "lessThanOrEqual":
      return { passed: left <= right };
    case "greaterThan":
      return { passed: left > right };
    default:
      return { passed: left >= right };
  }
}

function apply(operator: Assertion["operator"], value: unknown, expected: string, actual: string): Verdict {
  switch (operator) {
    case "equals":
      return { passed: equalsExpected(value, expected) };
    case "notEquals":
      return { passed: !equalsExpected(value, expected) };
    case "contains":
      return { passed: containsExpected(value, expected) };
    case "notContains":
      return { passed: !containsExpected(value, expected) };
    case "lessThan":
    case "lessThanOrEqual":
    case "greaterThan":
    case "greaterThanOrEqual":
      return compare(operator, value, expected, actual);
    case "matches": {
      let pattern: RegExp;
      try {
        pattern = expression(expected);
      } catch {
        return { passed: false, detail: texts.invalidPattern(expected) };
      }
      return { passed: pattern.test(actual) };
    }
    case "isType": {
      const type = typeName(value);
      return type === expected.toLowerCase() ? { passed: true } : { passed: false, detail: texts.wrongType(expected, type) };
    }
    case "jsonSchema": {
      const schema = parseJson(expected);
      if (!schema.ok) return { passed: false, detail: texts.schemaNotJson };
      let subject = value;
      if (typeof value === "string") {
        const parsed = parseJson(value);
        if (!parsed.ok) return { passed: false, detail: texts.valueNotJson };
        subject = parsed.value;
      }
      const failure = checkSchema(subject, schema.value);
      return failure === null ? { passed: true } : { passed: false, detail: failure };
    }
    default:
      return { passed: false, detail: texts.unknownOperator(operator) };
  }
}

function evaluate(assertion: Assertion, facts: ResponseFacts, resolve: Resolve): AssertionResult {
  const operator = assertion.operator;
  const takesNoValue = operator === "exists" || operator === "notExists";
  const expected = takesNoValue ? "" : resolve(assertion.expected).trim();
  const result = (passed: boolean, actual: string, detail = ""): AssertionResult => ({
    assertionId: assertion.id,
    name: assertionName({ ...assertion, expected }),
    expected,
    passed,
    actual,
    detail: passed ? "" : detail,
  });

  const read = readActual(assertion, facts);
  if ("failure" in read) return result(false, "", read.failure);
  const actual = read.present ? valueText(read.value) : "";

  if (operator === "exists") return result(read.present, actual, texts.missing);
  if (operator === "notExists") return result(!read.present, actual, texts.expectedNoValue(cutText(actual, detailLimit)));
  if (!read.present) return result(false, actual, texts.missing);

  const verdict = apply(operator, read.value, expected, actual);
  const detail =
    verdict.detail ?? texts.expectedGot(operatorLabel(operator, "result"), cutText(expected, detailLimit), cutText(actual, detailLimit));
  return result(verdict.passed, actual, detail);
}

/** The result of one non-AI assertion; every problem is a failed result, never an exception. */
export function evaluateAssertion(assertion: Assertion, facts: ResponseFacts, resolve: Resolve): AssertionResult {
  try {
    return evaluate(assertion, facts, resolve);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return {
      assertionId: assertion.id,
      name: assertionName(assertion),
      expected: "",
      passed: false,
      actual: "",
      detail: texts.couldNotEvaluate(message),
    };
  }
}
