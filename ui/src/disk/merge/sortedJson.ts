// Key-sorted JSON text, which the change summaries compare objects by (the merge itself uses deep
// equality instead).
import { compareCodeUnits, isMapping } from "../format/yamlText";

/** Keys in code-unit order at every depth; undefined members are left out as JSON does. */
export function sortedJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((item) => (item === undefined ? "null" : sortedJson(item))).join(",")}]`;
  if (isMapping(value)) {
    const keys = Object.keys(value).filter((key) => value[key] !== undefined).sort(compareCodeUnits);
    return `{${keys.map((key) => `${JSON.stringify(key)}:${sortedJson(value[key])}`).join(",")}}`;
  }
  return value === undefined ? "undefined" : JSON.stringify(value) ?? "null";
}
