// When the script editor offers completions and which: the dotted name the caret ends, the
// variable references it stays out of, matching, ordering and the cap. Pure.
import type { CompletionItem } from "./catalogue";

export const completionLimit = 9;

// A dotted name ending at the caret: a letter, "_" or "$" first, then word characters or "$",
// parts joined by "."; the last part may still be empty while it is typed.
const dottedName = /(?<![\w$.])[A-Za-z_$][\w$]*(?:\.[\w$]*)*$/;

/** Whether the caret stands inside an open "{{…" variable reference. */
export function insideReference(text: string, caret: number): boolean {
  const open = text.lastIndexOf("{{", caret - 2);
  if (open < 0) return false;
  const typed = text.slice(open + 2, caret);
  return !/[\s{}]/.test(typed);
}

/** The dotted name the caret ends when completion opens for it, else null. */
export function typedName(text: string, caret: number): string | null {
  const before = text.slice(0, caret);
  const name = dottedName.exec(before)?.[0];
  if (name === undefined || (name.length < 2 && !name.includes("."))) return null;
  if (insideReference(text, caret)) return null;
  return name;
}

/** The items that match `typed`, those whose label starts with it first, then alphabetically, at most nine. */
export function matchCompletions(items: readonly CompletionItem[], typed: string): CompletionItem[] {
  const query = typed.toLowerCase();
  const last = query.slice(query.lastIndexOf(".") + 1);
  const matches = items.filter((entry) => {
    const label = entry.label.toLowerCase();
    return label.includes(query) || (last !== "" && label.split(".").some((part) => part.startsWith(last)));
  });
  const starts = (entry: CompletionItem) => entry.label.toLowerCase().startsWith(query);
  return matches
    .sort((a, b) => Number(starts(b)) - Number(starts(a)) || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0))
    .slice(0, completionLimit);
}

/** The text and caret after `entry` replaces the typed name that ends at `caret`. */
export function applyCompletion(text: string, caret: number, typed: string, entry: CompletionItem): { text: string; caret: number } {
  const start = caret - typed.length;
  return { text: text.slice(0, start) + entry.insert + text.slice(caret), caret: start + entry.insert.length };
}
