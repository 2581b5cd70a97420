// Names the tree gives new items: a collection name made unique in the workspace, and the one
// server refusal (a duplicate collection name) that is worth a second try.
import { userTextOf } from "../server/errors";
import { createTexts } from "./strings";

/** The name itself, else with " 2" … " 999", else with a blank and the time in milliseconds; any case clashes. */
export function uniqueName(name: string, taken: Iterable<string>, now: number = Date.now()): string {
  const used = new Set([...taken].map((text) => text.toLowerCase()));
  if (!used.has(name.toLowerCase())) return name;
  for (let n = 2; n <= 999; n += 1) {
    const candidate = `${name} ${n}`;
    if (!used.has(candidate.toLowerCase())) return candidate;
  }
  return `${name} ${now}`;
}

/** The server's refusal of a collection name its organisation already has. */
export function isDuplicateNameError(error: unknown): boolean {
  const text = `${error instanceof Error ? error.message : ""} ${userTextOf(error, "")}`;
  return text.includes(createTexts.duplicateKey) && text.includes(createTexts.duplicateConstraint);
}
