// The name a newly imported collection gets: the imported name, numbered when the workspace
// already has a collection of that name.
import { nameText } from "./strings";

/** The trimmed name, or "{name} ({n})" for the first n from 2 that no existing name takes (any case). */
export function uniqueCollectionName(name: string, existing: readonly string[]): string {
  const base = name.trim() === "" ? nameText.importedCollection : name.trim();
  const taken = new Set(existing.map((entry) => entry.trim().toLowerCase()));
  if (!taken.has(base.toLowerCase())) return base;
  for (let n = 2; ; n += 1) {
    const candidate = `${base} (${n})`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}
