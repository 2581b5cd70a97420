// Reading OpenAPI 3 and Swagger 2 documents: which kind a value is, and local references
// ("#/a/b") resolved as JSON pointers.
import { isPlainObject } from "../assertions/values";
import type { JsonObject } from "./types";

export type DocumentKind = "openapi" | "swagger";

export const methods = ["get", "put", "post", "delete", "options", "head", "patch", "trace"] as const;

export function documentKind(value: unknown): DocumentKind | undefined {
  if (!isPlainObject(value)) return undefined;
  if (typeof value.openapi === "string" && value.openapi.startsWith("3.")) return "openapi";
  if (typeof value.swagger === "string" && value.swagger.startsWith("2.")) return "swagger";
  return undefined;
}

export function objectAt(value: unknown): JsonObject | undefined {
  return isPlainObject(value) ? value : undefined;
}

/** Entries of an object value that is a plain object; nothing otherwise. */
export function entriesOf(value: unknown): Array<[string, unknown]> {
  return isPlainObject(value) ? Object.entries(value) : [];
}

function decodeSegment(segment: string): string {
  const plain = segment.replace(/~1/g, "/").replace(/~0/g, "~");
  try {
    return decodeURIComponent(plain);
  } catch {
    return plain;
  }
}

/** The value a local reference points at; undefined for other references and missing targets. */
export function pointer(root: unknown, ref: string): unknown {
  if (!ref.startsWith("#/")) return undefined;
  let at: unknown = root;
  for (const raw of ref.slice(2).split("/")) {
    const segment = decodeSegment(raw);
    if (Array.isArray(at) && /^\d+$/.test(segment)) at = at[Number(segment)];
    else if (isPlainObject(at) && Object.prototype.hasOwnProperty.call(at, segment)) at = at[segment];
    else return undefined;
  }
  return at;
}

/** A value with its `$ref` chain followed (each reference once); a loop or a dead end gives undefined. */
export function resolved(root: unknown, value: unknown): unknown {
  const seen = new Set<string>();
  let at = value;
  while (isPlainObject(at) && typeof at.$ref === "string") {
    if (seen.has(at.$ref)) return undefined;
    seen.add(at.$ref);
    at = pointer(root, at.$ref);
  }
  return at;
}
