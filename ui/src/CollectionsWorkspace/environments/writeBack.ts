// Where values that scripts changed go back to: each changed inherited variable to the nearest
// scope of the chain that defines it (the deepest folder first, the collection last), one change per
// scope. Names the environment or the local ".env" file define are theirs, not the scopes'.
import type { ScopeLink } from "../../requests/model";

export interface ScopeWrite {
  scope: ScopeLink;
  /** The scope's variables with the new values in place. */
  variables: Record<string, string>;
  changed: string[];
}

export function writeBackPlan(
  chain: readonly ScopeLink[],
  changed: Readonly<Record<string, string>>,
  shadowed: ReadonlySet<string> = new Set(),
): ScopeWrite[] {
  const writes = new Map<string, ScopeWrite>();
  for (const [name, value] of Object.entries(changed)) {
    if (shadowed.has(name)) continue;
    for (let i = chain.length - 1; i >= 0; i--) {
      const scope = chain[i];
      if (!Object.prototype.hasOwnProperty.call(scope.settings.variables, name)) continue;
      if (scope.settings.variables[name] === value) break;
      const write = writes.get(scope.id) ?? { scope, variables: Object.assign(Object.create(null) as Record<string, string>, scope.settings.variables), changed: [] };
      write.variables[name] = value;
      write.changed.push(name);
      writes.set(scope.id, write);
      break;
    }
  }
  // Collection first, then the folders from the top down, as the chain lists them.
  return chain.map((s) => writes.get(s.id)).filter((w): w is ScopeWrite => w !== undefined);
}

/** A stored settings text with its variables replaced; every other key stays as it was. */
export function settingsWithVariables(settingsJson: string, variables: Readonly<Record<string, string>>): string {
  let stored: unknown;
  try {
    stored = JSON.parse(settingsJson || "{}");
  } catch {
    stored = {};
  }
  const base = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  return JSON.stringify({ ...base, variables: { ...variables } });
}

/** The values a script run changed: names whose value after differs from the one it began with. */
export function changedValues(before: Readonly<Record<string, string>>, after: Readonly<Record<string, string>>): Record<string, string> {
  const out = Object.create(null) as Record<string, string>;
  for (const [name, value] of Object.entries(after)) if (!Object.prototype.hasOwnProperty.call(before, name) || before[name] !== value) out[name] = value;
  return out;
}
