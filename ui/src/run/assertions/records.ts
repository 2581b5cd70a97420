// The no-code assertion record as requests, folders and collections store it: reading a stored
// list, new records and their defaults per source, labels, and the operators each source offers.
import { platformRandom, platformUuid, randomCharacters } from "../templates/random";
import { operatorLabels, sourceLabels } from "../strings";

export const ASSERTION_SOURCES = ["status", "header", "body", "json", "duration", "size", "ai"] as const;
export type AssertionSource = (typeof ASSERTION_SOURCES)[number];

export const ASSERTION_OPERATORS = [
  "equals",
  "notEquals",
  "contains",
  "notContains",
  "exists",
  "notExists",
  "lessThan",
  "lessThanOrEqual",
  "greaterThan",
  "greaterThanOrEqual",
  "matches",
  "isType",
  "jsonSchema",
  "satisfies",
] as const;
export type AssertionOperator = (typeof ASSERTION_OPERATORS)[number];

export interface Assertion {
  id: string;
  enabled: boolean;
  source: AssertionSource;
  /** Header name, JSON path, or for "ai" an optional JSON path. */
  path: string;
  operator: AssertionOperator;
  /** Expected value, schema text, or for "ai" the criterion. */
  expected: string;
  label: string;
}

export interface AssertionResult {
  assertionId: string;
  name: string;
  /** The resolved expected text; "" for exists and notExists. */
  expected: string;
  passed: boolean;
  actual: string;
  /** "" when passed. */
  detail: string;
}

export type LabelPlace = "result" | "editor";

const numeric = ["equals", "notEquals", "lessThan", "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"] as const;

/** The operators the editor offers per source, in the order it lists them. */
export const OPERATORS_BY_SOURCE: Readonly<Record<AssertionSource, readonly AssertionOperator[]>> = {
  ai: ["satisfies"],
  status: numeric,
  duration: numeric,
  size: numeric,
  header: ["equals", "notEquals", "contains", "notContains", "exists", "notExists", "matches"],
  body: ["contains", "notContains", "equals", "matches", "exists", "notExists", "jsonSchema"],
  json: [
    "equals",
    "notEquals",
    "exists",
    "notExists",
    "contains",
    "notContains",
    "lessThan",
    "lessThanOrEqual",
    "greaterThan",
    "greaterThanOrEqual",
    "matches",
    "isType",
    "jsonSchema",
  ],
};

const defaults: Readonly<Record<AssertionSource, Pick<Assertion, "operator" | "expected" | "path">>> = {
  status: { operator: "equals", expected: "200", path: "" },
  header: { operator: "contains", expected: "json", path: "Content-Type" },
  body: { operator: "contains", expected: "", path: "" },
  json: { operator: "exists", expected: "", path: "$.id" },
  duration: { operator: "lessThan", expected: "1000", path: "" },
  size: { operator: "lessThan", expected: "1048576", path: "" },
  ai: { operator: "satisfies", expected: "", path: "" },
};

export function isAssertionSource(value: unknown): value is AssertionSource {
  return (ASSERTION_SOURCES as readonly unknown[]).includes(value);
}

export function isAssertionOperator(value: unknown): value is AssertionOperator {
  return (ASSERTION_OPERATORS as readonly unknown[]).includes(value);
}

export function sourceLabel(source: AssertionSource, place: LabelPlace): string {
  return sourceLabels[source][place];
}

export function operatorLabel(operator: AssertionOperator, place: LabelPlace): string {
  return operatorLabels[operator][place];
}

export function showsPath(source: AssertionSource): boolean {
  return source === "header" || source === "json" || source === "ai";
}

export function showsExpected(operator: AssertionOperator): boolean {
  return operator !== "exists" && operator !== "notExists";
}

/** "assertion-" and a random UUID, or where the platform has none the time and random digits in base 36. */
function freshAssertionId(): string {
  const uuid = platformUuid();
  if (uuid !== undefined) return `assertion-${uuid}`;
  return `assertion-${Date.now().toString(36)}-${randomCharacters(platformRandom, "0123456789abcdefghijklmnopqrstuvwxyz", 10)}`;
}

export function newAssertion(source: AssertionSource = "status"): Assertion {
  return { id: freshAssertionId(), enabled: true, source, ...defaults[source], label: "" };
}

/** Keeps the id, the enabled flag and the label; the rest are the new source's defaults. */
export function withSource(assertion: Assertion, source: AssertionSource): Assertion {
  return { id: assertion.id, enabled: assertion.enabled, source, ...defaults[source], label: assertion.label };
}

function storedText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value) ?? "";
  return String(value);
}

/**
 * The assertions of a stored list. Entries that are not objects, or whose source or operator is
 * unknown, are skipped; a missing id becomes "assertion-{position in the list, from 1}".
 */
export function readAssertions(value: unknown): Assertion[] {
  if (!Array.isArray(value)) return [];
  const out: Assertion[] = [];
  value.forEach((entry: unknown, index) => {
    if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return;
    const stored = entry as Record<string, unknown>;
    if (!isAssertionSource(stored.source) || !isAssertionOperator(stored.operator)) return;
    out.push({
      id: typeof stored.id === "string" && stored.id !== "" ? stored.id : `assertion-${index + 1}`,
      enabled: stored.enabled !== false,
      source: stored.source,
      path: typeof stored.path === "string" ? stored.path : "",
      operator: stored.operator,
      expected: storedText(stored.expected),
      label: typeof stored.label === "string" ? stored.label : "",
    });
  });
  return out;
}
