// The values of a local ".env" file, held in this page's memory for the session only (never stored
// or sent to the server), and their mapping onto the selected environment by name prefixes.
import { create } from "zustand";

export interface LocalEnvState {
  values: Record<string, string>;
  fileName: string;
}

export const useLocalEnv = create<LocalEnvState>(() => ({ values: {}, fileName: "" }));

export function loadLocalEnv(values: Record<string, string>, fileName: string): void {
  useLocalEnv.setState({ values: { ...values }, fileName });
}

export function clearLocalEnv(): void {
  useLocalEnv.setState({ values: {}, fileName: "" });
}

/** "MyTeam" → "MY_TEAM", "payments-api v2" → "PAYMENTS_API_V2". */
export function envPrefix(name: string): string {
  return name
    .replace(/([a-z0-9])([A-Z])/g, "$1_$2")
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1_$2")
    .replace(/[^A-Za-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "")
    .toUpperCase();
}

/**
 * Every local value under its own name, and also under the rest of its name after the prefixes of
 * the group, the environment, "{group}_{environment}" and "{group}__{environment}", in that order
 * (later prefixes win): "PAYMENTS_STAGING_API_KEY" gives "api_key" for Payments / Staging.
 */
export function mapLocalVariables(values: Readonly<Record<string, string>>, groupName: string, environmentName: string): Record<string, string> {
  const out = Object.create(null) as Record<string, string>;
  for (const [name, value] of Object.entries(values)) out[name] = value;
  const group = envPrefix(groupName);
  const environment = envPrefix(environmentName);
  const prefixes = [group, environment, group && environment ? `${group}_${environment}` : "", group && environment ? `${group}__${environment}` : ""];
  for (const prefix of prefixes) {
    if (prefix === "") continue;
    for (const [name, value] of Object.entries(values)) {
      const upper = name.toUpperCase();
      if (!upper.startsWith(`${prefix}_`)) continue;
      const rest = name.slice(prefix.length + 1).replace(/^_+/, "").trim().toLowerCase();
      if (rest !== "") out[rest] = value;
    }
  }
  return out;
}
