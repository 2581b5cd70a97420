// Completion of variable names in the editor's fields: when it opens ("{{" with an open reference,
// or "$" and a name), what it replaces, and the names it offers, best matches first.
export interface CompletionContext {
  form: "braces" | "dollar";
  query: string;
  /** The range the chosen "{{name}}" replaces. */
  from: number;
  to: number;
}

const blankOrBrace = /[\s{}]/;
const dollarName = /\$([A-Za-z_][\w.-]*)$/;
const beforeDollar = /[\s([{:;,/?&=]/;

/** What completion would replace at `caret` in `text`, or null when it does not open there. */
export function completionAt(text: string, caret: number): CompletionContext | null {
  const open = caret >= 2 ? text.lastIndexOf("{{", caret - 2) : -1;
  if (open >= 0) {
    const close = text.indexOf("}}", open + 2);
    const query = text.slice(open + 2, caret);
    if ((close < 0 || caret <= close) && !blankOrBrace.test(query)) {
      // The "}}" closes this reference only when nothing but a name lies between the caret and it.
      const ownClose = close >= 0 && !blankOrBrace.test(text.slice(caret, close));
      return { form: "braces", query, from: open, to: ownClose ? close + 2 : caret };
    }
  }
  const match = dollarName.exec(text.slice(0, caret));
  if (match) {
    const from = caret - match[0].length;
    if (from === 0 || beforeDollar.test(text[from - 1])) return { form: "dollar", query: match[1], from, to: caret };
  }
  return null;
}

export const maxCompletionItems = 8;

/** The names holding the query (any case), those starting with it first, alphabetically, at most 8. */
export function completionNames(names: Iterable<string>, query: string): string[] {
  const wanted = query.toLowerCase();
  const unique = [...new Set(names)].sort((a, b) => a.localeCompare(b));
  const holding = unique.filter((n) => n.toLowerCase().includes(wanted));
  const starting = holding.filter((n) => n.toLowerCase().startsWith(wanted));
  const rest = holding.filter((n) => !n.toLowerCase().startsWith(wanted));
  return [...starting, ...rest].slice(0, maxCompletionItems);
}

/** The text after choosing `name`, and where the caret goes (after the reference). */
export function applyCompletion(text: string, context: CompletionContext, name: string): { text: string; caret: number } {
  const reference = `{{${name}}}`;
  return { text: text.slice(0, context.from) + reference + text.slice(context.to), caret: context.from + reference.length };
}
