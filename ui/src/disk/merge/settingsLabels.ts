// Readable labels for what differs between two settings mappings, as the change summaries list
// them: "auth (bearer → basic)", "pre-request script", "headers", "timeout-ms (http settings)".
import { compareCodeUnits, isMapping } from "../format/yamlText";
import { ownValue } from "./equal";
import { sortedJson } from "./sortedJson";
import { settingsLabelTexts as texts } from "./strings";

const maxDepth = 6;
const maxLabels = 8;
const maxModeLength = 40;
const groupWords = ["headers", "params", "query", "variables", "cookies", "tests", "assertions"] as const;

export function settingsLabels(before: unknown, after: unknown): string[] {
  const labels = new Map<string, string>();
  for (const path of differingPaths(before, after, [])) {
    const keys = path.map((key) => key.toLowerCase());
    const last = path[path.length - 1];
    const authAt = keys.findIndex((key) => key === "auth" || key === "authorization");
    if (authAt >= 0) {
      const holder = path.slice(0, authAt + 1);
      const [from, to] = [authMode(valueAt(before, holder)), authMode(valueAt(after, holder))];
      labels.set("auth", from === to ? texts.auth : texts.authChange(from, to));
    } else if (keys.some((key) => key === "scripts" || key === "protocolscripts" || key.endsWith("script"))) {
      labels.set(`script:${last}`, texts.script(readable(last)));
    } else {
      const group = groupWords.find((word) => keys.includes(word));
      if (group) {
        const label = group === "params" || group === "query" ? texts.queryParameters : group;
        labels.set(`group:${label}`, label);
      } else {
        labels.set(`first:${path[0]}`, path.length > 1 ? texts.nested(readable(last), path[0]) : texts.top(readable(path[0])));
      }
    }
  }
  const list = [...labels.values()];
  return list.length > maxLabels ? [...list.slice(0, maxLabels), texts.more(list.length - maxLabels)] : list;
}

/** A hyphen between a small letter or digit and a following capital, "_" as a blank, lower case. */
export function readable(key: string): string {
  return key.replace(/([a-z0-9])([A-Z])/g, "$1-$2").replace(/_/g, " ").toLowerCase();
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === "" || (Array.isArray(value) && value.length === 0);
}

// Leaf paths in sorted key order; mappings below six keys are compared whole.
function differingPaths(a: unknown, b: unknown, path: string[]): string[][] {
  const keys = [...new Set([...ownKeys(a), ...ownKeys(b)])].sort(compareCodeUnits);
  const paths: string[][] = [];
  for (const key of keys) {
    const [left, right] = [ownValue(a, key), ownValue(b, key)];
    if (isBlank(left) && isBlank(right)) continue;
    const here = [...path, key];
    const mappingOrBlank = (value: unknown) => isMapping(value) || isBlank(value);
    if (here.length < maxDepth && mappingOrBlank(left) && mappingOrBlank(right)) paths.push(...differingPaths(left, right, here));
    else if (sortedJson(left) !== sortedJson(right)) paths.push(here);
  }
  return paths;
}

function ownKeys(value: unknown): string[] {
  return isMapping(value) ? Object.keys(value) : [];
}

function valueAt(root: unknown, path: readonly string[]): unknown {
  return path.reduce<unknown>((holder, key) => ownValue(holder, key), root);
}

function authMode(auth: unknown): string {
  for (const key of ["mode", "type", "kind"]) {
    const value = ownValue(auth, key);
    if (value !== undefined && value !== null && value !== "") return String(value).slice(0, maxModeLength);
  }
  return texts.noAuthMode;
}
