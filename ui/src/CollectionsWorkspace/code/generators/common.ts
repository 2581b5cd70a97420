// An object literal of header lines, shared by the JavaScript and Python snippets, whose
// dictionaries and objects read the same.
import type { SnippetHeader } from "../snippetRequest";

/** `{`, one entry line per header `depth` units in, and `}` one unit less; `{}` when empty. */
export function headerObject(headers: readonly SnippetHeader[], indent: string, depth: number, entry: (h: SnippetHeader) => string): string {
  if (headers.length === 0) return "{}";
  return ["{", headers.map((h) => indent.repeat(depth) + entry(h)).join(",\n"), `${indent.repeat(depth - 1)}}`].join("\n");
}
