// The request variables panel's rows: every variable the open request refers to or its scripts set,
// with the value shown and where that value comes from.
import { isDynamic, templateNames } from "../../run/templates";
import type { RequestDraft } from "../../requests/model";
import { panelTexts } from "./strings";
import { secretMask } from "./secrets";

export type VariableSource = keyof typeof panelTexts.sources;

export interface UsageRow {
  name: string;
  source: VariableSource;
  label: string;
  /** The value as shown: masked, quoted when empty, cut when long, or the source's hint. */
  shown: string;
  hint: string;
}

/** The layers a value may come from, each a map of its own (nothing merged yet). */
export interface UsageLayers {
  globals: Readonly<Record<string, string>>;
  inherited: Readonly<Record<string, string>>;
  environment: Readonly<Record<string, string>>;
  local: Readonly<Record<string, string>>;
  secretKeys: ReadonlySet<string>;
  /** Names the request's scripts set (their text, and the last run). */
  scriptSet: readonly string[];
}

const maxShown = 72;
const setCall = /\.set\(\s*(["'`])([^"'`\s]+)\1/g;

/** The names the scripts of a request set with `….set("name", …)`. */
export function namesSetByScripts(scriptText: string): string[] {
  return Array.from(scriptText.matchAll(setCall), (m) => m[2]);
}

/** Every name the request refers to (URL, headers, body, settings and scripts), first use first. */
export function requestReferences(draft: Pick<RequestDraft, "url" | "body" | "settingsJson">): string[] {
  return [...new Set([...templateNames(draft.url), ...templateNames(draft.body), ...templateNames(draft.settingsJson)])];
}

export function shownText(value: string, secret: boolean): string {
  if (secret) return secretMask;
  if (value === "") return '""';
  return value.length > maxShown ? `${value.slice(0, maxShown)}...` : value;
}

const own = (map: Readonly<Record<string, string>>, name: string) => Object.prototype.hasOwnProperty.call(map, name);

export function usageRow(name: string, layers: UsageLayers): UsageRow {
  const row = (source: VariableSource, shown: string, hint = "") => ({ name, source, label: panelTexts.sources[source], shown, hint });
  const secret = layers.secretKeys.has(name);
  if (isDynamic(name)) return row("builtIn", panelTexts.hints.builtIn, panelTexts.hints.builtIn);
  if (own(layers.local, name)) return row("local", shownText(layers.local[name], true));
  if (own(layers.environment, name)) return row("defined", shownText(layers.environment[name], secret));
  if (own(layers.inherited, name)) return row("inherited", shownText(layers.inherited[name], secret));
  if (own(layers.globals, name)) return row("global", shownText(layers.globals[name], secret));
  if (layers.scriptSet.includes(name)) return row("global", panelTexts.hints.globalPending, panelTexts.hints.globalPending);
  return row("missing", panelTexts.hints.missing, panelTexts.hints.missing);
}

/** The panel's rows: the references, then the names scripts set, each once. */
export function usageRows(references: readonly string[], layers: UsageLayers): UsageRow[] {
  return [...new Set([...references, ...layers.scriptSet])].map((name) => usageRow(name, layers));
}
