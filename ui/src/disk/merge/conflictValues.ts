// How the conflict view shows a value and reads a value the user typed: plain text or two-space
// JSON, and typed JSON held to the type of one of the two sides.
import { conflictTexts as texts } from "./strings";
import type { Conflict } from "./conflicts";

const maxShown = 2000;

/** Text as it is, anything else as two-space JSON, cut at 2,000 characters; "(empty)" for nothing. */
export function shownValue(value: unknown): string {
  if (value === undefined || value === "") return texts.empty;
  const text = typeof value === "string" ? value : (JSON.stringify(value, null, 2) ?? String(value));
  return text.length > maxShown ? `${text.slice(0, maxShown)}${texts.cut}` : text;
}

export type TypedValue = { ok: true; value: unknown } | { ok: false; message: string };

export function typeName(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "list";
  return typeof value;
}

/** When both sides are texts the typed text is the value; else it must be JSON of a side's type. */
export function readTypedValue(conflict: Pick<Conflict, "ours" | "theirs">, text: string): TypedValue {
  if (typeof conflict.ours === "string" && typeof conflict.theirs === "string") return { ok: true, value: text };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, message: texts.notJson };
  }
  const types = [...new Set([conflict.ours, conflict.theirs].filter((side) => side !== undefined).map(typeName))];
  return types.includes(typeName(value)) ? { ok: true, value } : { ok: false, message: texts.wrongType(types) };
}
