// The base URL put in front of a relative URL: the first runtime variable whose name is a base
// candidate and whose value is an http(s) URL or a host with an optional port and path.
import { baseCandidates, stepText } from "./strings";

export interface AutoBase {
  variable: string;
  value: string;
}

export function isRelativeUrl(url: string): boolean {
  const text = url.trim();
  return text !== "" && !/^[a-z][a-z0-9+.-]*:\/\//i.test(text) && !text.startsWith("{{");
}

const hostForm = /^(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*|\d{1,3}(?:\.\d{1,3}){3}|\[[0-9a-f:.]+\])(?::\d{1,5})?(?:\/.*)?$/i;

/** The usable base of a value, or undefined: no blanks or templates; http(s) or a bare host. */
export function usableBase(value: string): string | undefined {
  const text = value.trim();
  if (text === "" || /\s/.test(text) || text.includes("{{")) return undefined;
  const scheme = /^([a-z][a-z0-9+.-]*):\/\//i.exec(text);
  let base: string;
  if (scheme) {
    if (!/^https?$/i.test(scheme[1])) return undefined;
    base = text;
  } else {
    if (!hostForm.test(text)) return undefined;
    base = `http://${text}`;
  }
  return base.replace(/\/+$/, "");
}

export function candidateNames(baseVar: string | undefined): readonly string[] {
  return baseVar !== undefined && baseVar.trim() !== "" ? [baseVar.trim()] : baseCandidates;
}

export function findBase(variables: Readonly<Record<string, string>>, resolve: (t: string) => string, baseVar?: string): AutoBase | undefined {
  for (const candidate of candidateNames(baseVar)) {
    const lower = candidate.toLowerCase();
    for (const [name, value] of Object.entries(variables)) {
      if (name.toLowerCase() !== lower) continue;
      const base = usableBase(resolve(value));
      if (base !== undefined) return { variable: name, value: base };
    }
  }
  return undefined;
}

export function joinBase(base: string, url: string): string {
  const text = url.trim();
  return text.startsWith("?") || text.startsWith("#") ? base + text : `${base}/${text.replace(/^\/+/, "")}`;
}

/** The sentence added to a validation failure when no base was found for a relative URL. */
export function noBaseHint(environment: { name: string; variables: readonly string[] } | undefined, baseVar?: string): string {
  const where = environment ? stepText.inEnvironment(environment.name) : stepText.noEnvironment;
  const names = baseVar !== undefined && baseVar.trim() !== "" ? `"${baseVar.trim()}"` : candidateNames(undefined).join(", ");
  return stepText.noBase(where, names, environment?.variables ?? []);
}
