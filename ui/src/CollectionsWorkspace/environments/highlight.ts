// The pieces a variable-aware field draws behind its text: "{{name}}" references marked ok or
// missing, and around them the tokens of JSON or GraphQL. Pure; the field turns each piece into a
// text node inside a span, never into markup.
import { variableReferencePattern } from "../../requests/model/variables";

export type FieldLanguage = "plain" | "json" | "graphql";

export type PieceKind =
  | "text"
  | "ok"
  | "missing"
  | "key"
  | "string"
  | "number"
  | "literal"
  | "punctuation"
  | "comment"
  | "variable"
  | "keyword"
  | "builtin"
  | "field";

export interface Piece {
  text: string;
  kind: PieceKind;
  /** The variable's name, on references. */
  name?: string;
}

interface Span {
  from: number;
  to: number;
  kind: PieceKind;
  name?: string;
}

const jsonToken = /("(?:[^"\\\n]|\\.)*"?)|(-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)|\b(true|false|null)\b|([{}[\],:])/g;
const graphqlToken = /(#[^\n]*)|("(?:[^"\\\n]|\\.)*"?)|(\$[A-Za-z_]\w*)|(-?\d+(?:\.\d+)?)|([A-Za-z_]\w*)/g;
const graphqlKeywords = new Set(["directive", "enum", "extend", "fragment", "input", "interface", "mutation", "on", "query", "scalar", "schema", "subscription", "type", "union"]);
const graphqlBuiltins = new Set(["Boolean", "Float", "ID", "Int", "String", "false", "null", "true"]);

function languageSpans(text: string, language: FieldLanguage): Span[] {
  const spans: Span[] = [];
  if (language === "json") {
    for (const m of text.matchAll(jsonToken)) {
      const end = m.index + m[0].length;
      // A string followed by ":" is an object's key.
      const key = m[1] !== undefined && /^\s*:/.test(text.slice(end, end + 64));
      const kind: PieceKind = m[1] !== undefined ? (key ? "key" : "string") : m[2] !== undefined ? "number" : m[3] !== undefined ? "literal" : "punctuation";
      spans.push({ from: m.index, to: m.index + m[0].length, kind });
    }
  } else if (language === "graphql") {
    for (const m of text.matchAll(graphqlToken)) {
      const word = m[5];
      const kind: PieceKind =
        m[1] !== undefined ? "comment" : m[2] !== undefined ? "string" : m[3] !== undefined ? "variable" : m[4] !== undefined ? "number"
          : graphqlKeywords.has(word) ? "keyword" : graphqlBuiltins.has(word) ? "builtin" : "field";
      spans.push({ from: m.index, to: m.index + m[0].length, kind });
    }
  }
  return spans;
}

/** Longer texts are drawn plain, so a large body never slows typing. */
export const maxHighlighted = 200_000;

/**
 * The text cut into pieces: every reference (ok when `known` says so) and, between and around
 * them, the language's tokens; the pieces joined give the text back exactly.
 */
export function highlightPieces(text: string, known: (name: string) => boolean, language: FieldLanguage = "plain"): Piece[] {
  if (text.length > maxHighlighted) return [{ text, kind: "text" }];
  const refs: Span[] = Array.from(text.matchAll(variableReferencePattern()), (m) => ({
    from: m.index,
    to: m.index + m[0].length,
    kind: known(m[1]) ? "ok" : "missing",
    name: m[1],
  }));
  const tokens = languageSpans(text, language);
  const pieces: Piece[] = [];
  const push = (from: number, to: number, kind: PieceKind, name?: string) => {
    if (to <= from) return;
    pieces.push(name !== undefined ? { text: text.slice(from, to), kind, name } : { text: text.slice(from, to), kind });
  };
  // Text between references, coloured by the tokens that fall in it (cut at the reference's edges).
  const fill = (from: number, to: number) => {
    let at = from;
    for (const token of tokens) {
      if (token.to <= from || token.from >= to) continue;
      const start = Math.max(token.from, from);
      const end = Math.min(token.to, to);
      push(at, start, "text");
      push(start, end, token.kind);
      at = end;
    }
    push(at, to, "text");
  };
  let at = 0;
  for (const ref of refs) {
    fill(at, ref.from);
    push(ref.from, ref.to, ref.kind, ref.name);
    at = ref.to;
  }
  fill(at, text.length);
  return pieces;
}
