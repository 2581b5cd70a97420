// YAML as the collection files use it: records written with their keys in a fixed order and empty
// values left out, settings with sorted keys, and a parse that keeps the library's alias limit.
import YAML from "yaml";

/** Plain code-unit order, the same on every computer and in every locale. */
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export const yamlWriteOptions = { indent: 2, lineWidth: 0, blockQuote: "literal" } as const;

/** A plain mapping as JSON or a parsed file gives it (not a list, not a Map). */
export function isMapping(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Map);
}

/**
 * Mappings become `Map`s with their keys in code-unit order at every depth. A `Map` keeps that
 * order where a plain object would move integer-like keys ("2", "10") to the front.
 */
export function sortedNode(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedNode);
  // A Map is already in the order its writer chose.
  if (value instanceof Map) return value;
  if (!isMapping(value)) return value;
  const keys = Object.keys(value).sort(compareCodeUnits);
  return new Map(keys.filter((key) => value[key] !== undefined).map((key) => [key, sortedNode(value[key])]));
}

function isOmitted(value: unknown): boolean {
  return value === undefined || value === null || value === "" || (isMapping(value) && Object.keys(value).length === 0);
}

/**
 * One file: the record's keys in the order given, those without a value, with "" or with an empty
 * mapping left out (0, false and empty lists stay); always ends with a line feed.
 */
export function recordText(entries: ReadonlyArray<readonly [string, unknown]>): string {
  const record = new Map<string, unknown>();
  for (const [key, value] of entries) if (!isOmitted(value)) record.set(key, sortedNode(value));
  return yamlText(record);
}

export function yamlText(value: unknown): string {
  const text = YAML.stringify(value, yamlWriteOptions);
  return text.endsWith("\n") ? text : `${text}\n`;
}

export type ParsedYaml = { ok: true; value: unknown } | { ok: false; message: string };

/** Parses one YAML text; mappings come back as plain objects whose own keys never touch a prototype. */
export function parseYaml(text: string): ParsedYaml {
  try {
    const document = YAML.parseDocument(text);
    if (document.errors.length > 0) return { ok: false, message: document.errors[0].message };
    // toJS keeps the library's default alias limit, which stops alias-expansion bombs.
    return { ok: true, value: plainValue(document.toJS({ mapAsMap: true })) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}

function keyText(key: unknown): string {
  if (typeof key === "string") return key;
  if (key === null || typeof key !== "object") return String(key);
  return JSON.stringify(plainValue(key));
}

// Own properties are defined, never assigned, so a "__proto__" key stays an ordinary key.
function plainValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(plainValue);
  if (value instanceof Set) return [...value].map(plainValue);
  if (!(value instanceof Map)) return value;
  const object: Record<string, unknown> = {};
  for (const [key, item] of value) {
    Object.defineProperty(object, keyText(key), { value: plainValue(item), enumerable: true, writable: true, configurable: true });
  }
  return object;
}
