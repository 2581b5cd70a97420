// Colouring of generated snippets: one left-to-right pass per language that never fails and whose
// token texts always add up to the input, so what is shown is exactly what Copy gives.
import type { LanguageId } from "./languages";

export type TokenKind =
  | "comment"
  | "string"
  | "placeholder"
  | "keyword"
  | "builtin"
  | "constant"
  | "function"
  | "type"
  | "variable"
  | "flag"
  | "number"
  | "punctuation"
  | "plain";

export interface Token {
  kind: TokenKind;
  text: string;
}

interface Rules {
  hashComment: boolean;
  slashComment: boolean;
  /** Quote character → whether a backslash escapes inside it. */
  quotes: Readonly<Record<string, boolean>>;
  verbatim: boolean;
  phpTag: boolean;
  shellBackslash: boolean;
  dollarVariables: boolean;
  /** Options are flags and a line's first word is a function. */
  shellWords: boolean;
  verbNoun: boolean;
  types: boolean;
  keywords: ReadonlySet<string>;
  builtins: ReadonlySet<string>;
}

const words = (text: string): ReadonlySet<string> => new Set(text.split(" ").filter(Boolean));

const base: Rules = {
  hashComment: false,
  slashComment: false,
  quotes: {},
  verbatim: false,
  phpTag: false,
  shellBackslash: false,
  dollarVariables: false,
  shellWords: false,
  verbNoun: false,
  types: true,
  keywords: words(""),
  builtins: words(""),
};

const shell: Rules = {
  ...base,
  hashComment: true,
  quotes: { '"': true, "'": false },
  shellBackslash: true,
  dollarVariables: true,
  shellWords: true,
  types: false,
  builtins: words("curl http printf"),
};

const javascript = (builtins: string): Rules => ({
  ...base,
  slashComment: true,
  quotes: { '"': true, "'": true, "`": true },
  keywords: words("const let var await async new import from return function true false null undefined"),
  builtins: words(builtins),
});

const cStyle = (keywords: string, builtins = ""): Rules => ({ ...base, slashComment: true, quotes: { '"': true }, keywords: words(keywords), builtins: words(builtins) });

const rules: Readonly<Record<LanguageId, Rules>> = {
  curl: shell,
  httpie: shell,
  powershell: {
    ...base,
    hashComment: true,
    quotes: { '"': false, "'": false },
    dollarVariables: true,
    shellWords: true,
    verbNoun: true,
    keywords: words("if else foreach function return"),
  },
  fetch: javascript("console fetch AbortSignal"),
  axios: javascript("console axios"),
  python: {
    ...base,
    hashComment: true,
    quotes: { '"': true, "'": true },
    keywords: words("import from as def return if else for in not and or with True False None"),
    builtins: words("print requests"),
  },
  go: {
    ...cStyle("package import func defer if else return nil var const type struct for range go true false", "panic string len"),
    quotes: { '"': true, "`": false },
  },
  java: cStyle("import public private class static void throws new return null true false var final"),
  kotlin: cStyle("import val var fun return null true false", "println"),
  csharp: { ...cStyle("using var new await return null true false"), verbatim: true },
  php: {
    ...base,
    hashComment: true,
    slashComment: true,
    quotes: { '"': true, "'": true },
    phpTag: true,
    dollarVariables: true,
    keywords: words("echo return function true false null"),
  },
  ruby: {
    ...base,
    hashComment: true,
    quotes: { '"': true, "'": true },
    keywords: words("require do end if else return true false nil"),
    builtins: words("puts"),
  },
};

const isBlank = (c: string | undefined) => c === " " || c === "\t" || c === "\n" || c === "\r";
const isWordChar = (c: string | undefined) => c !== undefined && /[A-Za-z0-9_]/.test(c);
const placeholderPattern = /\{\{[^{}\r\n]*\}\}/g;

/** A string's text with each "{{…}}" in it marked as a placeholder. */
function stringTokens(text: string, out: Token[]): void {
  let at = 0;
  for (const match of text.matchAll(placeholderPattern)) {
    if (match.index > at) out.push({ kind: "string", text: text.slice(at, match.index) });
    out.push({ kind: "placeholder", text: match[0] });
    at = match.index + match[0].length;
  }
  if (at < text.length) out.push({ kind: "string", text: text.slice(at) });
}

/** Where a quoted string that opens at `start` ends (after its closing quote, or at the end). */
function stringEnd(text: string, start: number, quote: string, escapes: boolean): number {
  let j = start + 1;
  while (j < text.length) {
    if (escapes && text[j] === "\\") j += 2;
    else if (text[j] === quote) return j + 1;
    else j++;
  }
  return text.length;
}

function verbatimEnd(text: string, start: number): number {
  let j = start + 2;
  while (j < text.length) {
    if (text[j] === '"') {
      if (text[j + 1] !== '"') return j + 1;
      j += 2;
    } else j++;
  }
  return text.length;
}

function wordKind(word: string, r: Rules, lineStart: boolean, next: string | undefined): TokenKind {
  if (r.keywords.has(word)) return "keyword";
  if (r.builtins.has(word)) return "builtin";
  if (r.shellWords && lineStart) return "function";
  if (/^[A-Z][A-Z0-9_]+$/.test(word)) return "constant";
  if (next === "(") return "function";
  if (r.types && /^[A-Z]/.test(word)) return "type";
  return "plain";
}

export function highlight(language: LanguageId, text: string): Token[] {
  const r = rules[language] ?? rules.curl;
  const tokens: Token[] = [];
  // Runs of punctuation join into one token; words and blanks stay apart.
  const push = (kind: TokenKind, piece: string) => {
    const last = tokens.at(-1);
    if (last && kind === "punctuation" && last.kind === kind) last.text += piece;
    else tokens.push({ kind, text: piece });
  };
  let i = 0;
  let lineStart = true;
  while (i < text.length) {
    const c = text[i];
    const prev = i === 0 ? undefined : text[i - 1];
    const afterBlank = prev === undefined || isBlank(prev);
    const rest = text.slice(i, i + 256);
    let end = i + 1;
    let kind: TokenKind = "punctuation";

    if (isBlank(c)) {
      while (end < text.length && isBlank(text[end])) end++;
      push("plain", text.slice(i, end));
      if (text.slice(i, end).includes("\n")) lineStart = true;
      i = end;
      continue;
    }
    if ((r.hashComment && c === "#" && afterBlank) || (r.slashComment && rest.startsWith("//"))) {
      end = text.indexOf("\n", i);
      if (end < 0) end = text.length;
      kind = "comment";
    } else if (r.phpTag && rest.startsWith("<?php")) {
      end = i + 5;
      kind = "keyword";
    } else if (r.shellBackslash && c === "\\" && i + 1 < text.length && text[i + 1] !== "\n" && text[i + 1] !== "\r") {
      end = i + 2;
    } else if (r.verbatim && c === "@" && text[i + 1] === '"') {
      stringTokens(text.slice(i, verbatimEnd(text, i)), tokens);
      i = verbatimEnd(text, i);
      lineStart = false;
      continue;
    } else if (Object.hasOwn(r.quotes, c)) {
      end = stringEnd(text, i, c, r.quotes[c]);
      stringTokens(text.slice(i, Math.min(end, text.length)), tokens);
      i = Math.min(end, text.length);
      lineStart = false;
      continue;
    } else if (r.dollarVariables && c === "$" && /^\$[A-Za-z_]/.test(rest)) {
      end = i + /^\$[A-Za-z_][A-Za-z0-9_]*/.exec(rest)![0].length;
      kind = "variable";
    } else if (r.shellWords && c === "-" && afterBlank && /^--?[A-Za-z]/.test(rest)) {
      end = i + /^--?[A-Za-z][A-Za-z0-9-]*(=[^\s'"]*)?/.exec(rest)![0].length;
      kind = "flag";
    } else if (/[0-9]/.test(c) && !isWordChar(prev) && prev !== ".") {
      end = i + /^[0-9]+(\.[0-9]+)?/.exec(rest)![0].length;
      kind = "number";
    } else if (/[A-Za-z_]/.test(c)) {
      const verbNoun = r.verbNoun ? /^[A-Z][a-z]+-[A-Z][A-Za-z]*/.exec(rest) : null;
      if (verbNoun) {
        end = i + verbNoun[0].length;
        kind = "function";
      } else {
        const word = /^[A-Za-z_][A-Za-z0-9_]*/.exec(rest)![0];
        end = i + word.length;
        kind = wordKind(word, r, lineStart, text[end]);
      }
    }
    push(kind, text.slice(i, end));
    lineStart = false;
    i = end;
  }
  return tokens;
}
