// Templates "{{name}}" in any text: their names, resolution against a variable map in one pass
// (own keys first, then dynamic variables), and filling in the dynamic ones alone.
import { variableReferencePattern } from "../../requests/model/variables";
import { isDynamic } from "./dynamicVariables";
import { generateDynamic } from "./generators";
import type { RandomSource } from "./random";

/** Variable name → text. Nothing here changes a map. */
export type VariableMap = Readonly<Record<string, string>>;

// An own-key test: "constructor" or "__proto__" are names like any other, not inherited members.
function ownValue(vars: VariableMap, name: string): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(vars, name)) return undefined;
  const value: unknown = vars[name];
  return typeof value === "string" ? value : String(value);
}

/** Every template name in order of appearance, duplicates kept. */
export function templateNames(text: string): string[] {
  return Array.from(text.matchAll(variableReferencePattern()), (match) => match[1]);
}

/**
 * Each template becomes the map's value for its name, else a fresh value when the name is dynamic,
 * else stays as written. One pass: a value holding a template is not resolved again.
 */
export function resolveTemplates(text: string, vars: VariableMap, random?: RandomSource): string {
  return text.replace(variableReferencePattern(), (whole: string, name: string) => {
    const value = ownValue(vars, name);
    if (value !== undefined) return value;
    return isDynamic(name) ? generateDynamic(name, random) : whole;
  });
}

/** Fills in only the dynamic names the map does not define; everything else stays. */
export function generateDynamicOnly(text: string, vars: VariableMap, random?: RandomSource): string {
  return text.replace(variableReferencePattern(), (whole: string, name: string) =>
    isDynamic(name) && ownValue(vars, name) === undefined ? generateDynamic(name, random) : whole,
  );
}
