// The wand: the packages a script requires by a quoted name, bare or behind cm., pm. or rm.,
// split into those the runtime offers and those it does not. Pure.
import { isOfferedPackage } from "./catalogue";

const requireCall = /(?<![\w$.])(?:(?:cm|pm|rm)\s*\.\s*)?require\s*\(\s*(["'])([^"'\r\n]*)\1/g;

/** Each package name the script requires, once, in the order first written. */
export function requiredPackages(script: string): string[] {
  const names: string[] = [];
  for (const match of script.matchAll(requireCall)) {
    const name = match[2].trim();
    if (name !== "" && !names.includes(name)) names.push(name);
  }
  return names;
}

export interface WandResult {
  /** The package list with the offered names the script requires added. */
  packages: string[];
  notOffered: string[];
}

export function installRequired(script: string, packages: readonly string[]): WandResult {
  const required = requiredPackages(script);
  const next = [...packages];
  for (const name of required) if (isOfferedPackage(name) && !next.includes(name)) next.push(name);
  return { packages: next, notOffered: required.filter((name) => !isOfferedPackage(name)) };
}
