// The one-line name of an assertion, and the assertions suggested from a response (the editor's
// quick add): its status, media type, a duration limit and the first keys of a JSON body.
import type { Header } from "../../requests/roads/types";
import { nameTexts } from "../strings";
import { newAssertion, operatorLabel, sourceLabel, type Assertion } from "./records";
import { cutText, isPlainObject, parseJson } from "./values";

const comparisons: ReadonlySet<string> = new Set(["lessThan", "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"]);

function subject(assertion: Assertion): string {
  const label = sourceLabel(assertion.source, "result");
  if (assertion.source !== "header" && assertion.source !== "json") return label;
  const path = assertion.path.trim();
  return `${label} ${path !== "" ? path : assertion.source === "json" ? nameTexts.noJsonPath : nameTexts.noHeader}`;
}

export function assertionName(assertion: Assertion): string {
  const label = assertion.label.trim();
  if (assertion.source === "ai" && label === "") {
    const path = assertion.path.trim();
    const criterion = assertion.expected.trim();
    return `${nameTexts.aiCheck}${path !== "" ? ` on ${path}` : ""}: ${criterion !== "" ? cutText(criterion, 80, 79) : nameTexts.noCriterion}`;
  }
  if (label !== "") return label;
  const operator = assertion.operator;
  if (operator === "exists" || operator === "notExists") return `${subject(assertion)} ${operatorLabel(operator, "result")}`;
  if (operator === "jsonSchema") return `${subject(assertion)} matches schema`;
  const expected = assertion.expected.trim();
  // A limit already written as "500 ms" keeps its own unit.
  const unit = assertion.source === "duration" && comparisons.has(operator) && !/ms$/i.test(expected) ? " ms" : "";
  return [subject(assertion), operatorLabel(operator, "result"), `${expected}${unit}`].filter((part) => part !== "").join(" ");
}

export interface SuggestionResponse {
  statusCode: number;
  headers: readonly Header[];
  body: string;
  durationMs: number;
}

const plainKey = /^[A-Za-z_$][A-Za-z0-9_$-]*$/;

function keyPath(key: string): string {
  return plainKey.test(key) ? `$.${key}` : `$['${key.replace(/'/g, "")}']`;
}

/** Twice the duration rounded up to a multiple of 100, at least 500. */
function durationLimit(durationMs: number): number {
  return Math.max(500, Math.ceil((durationMs * 2) / 100) * 100);
}

export function suggestAssertions(response: SuggestionResponse): Assertion[] {
  const make = (fields: Partial<Assertion> & Pick<Assertion, "source">): Assertion => ({ ...newAssertion(fields.source), ...fields });
  const out: Assertion[] = [make({ source: "status", operator: "equals", expected: String(response.statusCode) })];
  const contentType = response.headers.find((header) => header.name.trim().toLowerCase() === "content-type");
  const mediaType = contentType?.value.split(";")[0].trim() ?? "";
  if (mediaType !== "") out.push(make({ source: "header", path: "Content-Type", operator: "equals", expected: mediaType }));
  out.push(make({ source: "duration", operator: "lessThan", expected: String(durationLimit(response.durationMs)) }));
  const body = parseJson(response.body);
  if (body.ok && isPlainObject(body.value)) {
    for (const key of Object.keys(body.value).slice(0, 5)) out.push(make({ source: "json", path: keyPath(key), operator: "exists", expected: "" }));
  } else if (body.ok && Array.isArray(body.value)) {
    out.push(make({ source: "json", path: "$", operator: "isType", expected: "array" }));
  }
  return out;
}
