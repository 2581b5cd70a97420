// The check of one response against the stored document: the operation found from method and URL,
// the documented status, required headers, the Content-Type and a JSON body against its schema.
import { isPlainObject, parseJson } from "../assertions/values";
import { documentKind, entriesOf, resolved } from "./document";
import { escaped, findOperation, requestPath, segmentsOf } from "./match";
import { validateSchema } from "./schema";
import { checkTexts as texts } from "./strings";
import type { CheckOutcome, CheckRequest, CheckResponse, ContractTestResult, JsonObject } from "./types";

/** The key of `responses` that answers a status code, in the document's order of preference. */
export function responseKey(responses: JsonObject, code: number): string | undefined {
  const text = String(code);
  const digit = text[0];
  return [text, `${digit}XX`, `${digit}xx`, "default"].find((key) => Object.prototype.hasOwnProperty.call(responses, key));
}

export function isJsonType(type: string): boolean {
  return /^application\/(json|[^/;\s]*\+json)$/i.test(type);
}

/** "*" in the documented type or subtype stands for any text there. */
function partMatches(documented: string, actual: string): boolean {
  if (!documented.includes("*")) return documented === actual;
  const source = documented.split("*").map((p) => escaped(p)).join(".*");
  return new RegExp(`^${source}$`).test(actual);
}

function typeMatches(documented: string, actual: string): boolean {
  const [dType, dSub = ""] = documented.toLowerCase().split("/");
  const [aType, aSub = ""] = actual.split("/");
  return partMatches(dType, aType) && partMatches(dSub, aSub);
}

/** The first documented type that fits the response's type, or without one the first JSON type. */
export function matchMediaType(documented: readonly string[], actual: string): number {
  if (actual === "") {
    const json = documented.findIndex(isJsonType);
    return json >= 0 ? json : documented.length > 0 ? 0 : -1;
  }
  return documented.findIndex((type) => typeMatches(type, actual));
}

function bodies(spec: JsonObject, operation: JsonObject, response: JsonObject): Array<{ type: string; schema: unknown }> {
  if (documentKind(spec) === "swagger") {
    const produces = Array.isArray(operation.produces) ? operation.produces : Array.isArray(spec.produces) ? spec.produces : ["application/json"];
    return produces.filter((t): t is string => typeof t === "string").map((type) => ({ type, schema: response.schema }));
  }
  return entriesOf(response.content).map(([type, media]) => ({ type, schema: isPlainObject(media) ? media.schema : undefined }));
}

function requiredMissing(spec: JsonObject, response: JsonObject, headers: CheckResponse["headers"]): string[] {
  const present = new Set(headers.map((h) => h.name.toLowerCase()));
  const missing: string[] = [];
  for (const [name, header] of entriesOf(response.headers)) {
    if (name.toLowerCase() === "content-type" || present.has(name.toLowerCase())) continue;
    const definition = resolved(spec, header);
    if (isPlainObject(definition) && definition.required === true) missing.push(name);
  }
  return missing;
}

function contentType(headers: CheckResponse["headers"]): string {
  const header = headers.find((h) => h.name.toLowerCase() === "content-type");
  return header ? header.value.split(";")[0].trim().toLowerCase() : "";
}

function checkOperation(spec: JsonObject, label: string, operation: JsonObject, response: CheckResponse): ContractTestResult {
  const code = String(response.statusCode);
  const responses = isPlainObject(operation.responses) ? operation.responses : {};
  const key = responseKey(responses, response.statusCode);
  if (key === undefined) {
    const keys = Object.keys(responses).filter((k) => !k.startsWith("x-"));
    const listed = keys.join(", ");
    return {
      name: texts.testName(label, code),
      passed: false,
      expected: listed || texts.noResponses,
      actual: code,
      detail: texts.undocumentedStatus(code, label, listed || texts.noResponsesDetail),
    };
  }
  const name = texts.testName(label, key === "default" ? texts.defaultKey(code) : key);
  const documented = resolved(spec, responses[key]);
  const chosen = isPlainObject(documented) ? documented : {};
  const pass = (expected: string, actual: string, detail?: string): ContractTestResult => ({ name, passed: true, expected, actual, ...(detail ? { detail } : {}) });

  const missing = requiredMissing(spec, chosen, response.headers);
  if (missing.length > 0) return { name, passed: false, expected: texts.headersExpected(missing), actual: "", detail: texts.headersMissing(missing) };

  const entries = bodies(spec, operation, chosen);
  if (entries.length === 0) return pass(texts.status(key), code);
  if (response.body.trim() === "") return pass(texts.status(key), texts.emptyBody(code));

  const actualType = contentType(response.headers);
  const at = matchMediaType(entries.map((e) => e.type), actualType);
  if (at < 0) {
    const types = entries.map((e) => e.type);
    return { name, passed: false, expected: types.join(", "), actual: actualType, detail: texts.undocumentedType(actualType, key, types) };
  }
  const entry = entries[at];
  const effective = actualType !== "" ? actualType : entry.type;
  if (entry.schema === undefined || !isJsonType(effective)) return pass(entry.type, actualType || texts.noContentType);
  if (response.truncated) return pass(texts.schema, texts.bodyTruncated, texts.truncatedDetail);

  const parsed = parseJson(response.body);
  if (!parsed.ok) return { name, passed: false, expected: texts.jsonExpected, actual: actualType || texts.noContentType, detail: texts.notJson };
  const problems = validateSchema(parsed.value, entry.schema, spec);
  if (problems.length === 0) return pass(texts.matchesExpected, texts.matches);
  const shown = problems.slice(0, 5).join(" ");
  return {
    name,
    passed: false,
    expected: texts.matchesExpected,
    actual: texts.problems(problems.length),
    detail: problems.length > 5 ? shown + texts.andMore(problems.length - 5) : shown,
  };
}

export function checkContract(spec: JsonObject, request: CheckRequest, response: CheckResponse): CheckOutcome {
  const method = request.method.toUpperCase();
  const path = requestPath(request.url);
  const unmatched = { unmatched: { method, path, message: texts.unmatched(method, path) } };
  try {
    const match = findOperation(spec, method.toLowerCase(), segmentsOf(path));
    if (!match) return unmatched;
    return { test: checkOperation(spec, `${method} ${match.template}`, match.operation, response) };
  } catch {
    // A document the reduction let through in a shape no rule expects: the response stays unchecked.
    return unmatched;
  }
}
