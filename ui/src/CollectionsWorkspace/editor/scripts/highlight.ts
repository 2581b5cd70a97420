// The script editor's token classes: comments, strings, numbers, keywords, the runtime's globals,
// names that are called, operators and punctuation. Pure; the editor renders tokens as text nodes.
export type TokenKind = "comment" | "string" | "number" | "keyword" | "global" | "call" | "operator" | "text";

export interface Token {
  kind: TokenKind;
  text: string;
}

const keywords = new Set([
  "const", "let", "var", "return", "new", "if", "else", "for", "while", "function", "await", "async",
  "try", "catch", "throw", "true", "false", "null", "undefined",
]);
const globals = new Set(["rm", "pm", "cm", "console", "crypto", "require"]);

// One alternative per class; anything else (blanks, unknown characters) is plain text. A string
// runs to its closing quote or, unclosed, to the end of the line (back quotes may span lines).
const scannerSource =
  /(\/\/[^\n]*)|("(?:[^"\\\n]|\\.)*"?|'(?:[^'\\\n]|\\.)*'?|`(?:[^`\\]|\\[\s\S])*`?)|(\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b|\b0[xX][0-9a-fA-F]+\b)|([A-Za-z_$][\w$]*)|([-+*/%=!<>&|^~?:;,.(){}[\]]+)|(\s+|[^\sA-Za-z_$\d"'`/\-+*%=!<>&|^~?:;,.(){}[\]]+|\d+)/.source;

const callFollows = /\s*\(/y;

function nameKind(name: string, source: string, after: number): TokenKind {
  if (keywords.has(name)) return "keyword";
  if (globals.has(name)) return "global";
  callFollows.lastIndex = after;
  return callFollows.test(source) ? "call" : "text";
}

export function tokenize(source: string): Token[] {
  const tokens: Token[] = [];
  const push = (kind: TokenKind, text: string) => {
    const last = tokens.at(-1);
    if (last && last.kind === kind && kind === "text") last.text += text;
    else tokens.push({ kind, text });
  };
  const scanner = new RegExp(scannerSource, "gy");
  let at = 0;
  while (at < source.length) {
    scanner.lastIndex = at;
    const match = scanner.exec(source);
    if (match === null) break;
    const [whole, comment, string, number, name, operator] = match;
    if (comment !== undefined) push("comment", whole);
    else if (string !== undefined) push("string", whole);
    else if (number !== undefined) push("number", whole);
    else if (name !== undefined) push(nameKind(name, source, scanner.lastIndex), whole);
    else if (operator !== undefined) {
      // An operator run may hold the start of a comment ("x=//…"): split there.
      const cut = whole.indexOf("//");
      if (cut > 0) {
        push("operator", whole.slice(0, cut));
        scanner.lastIndex -= whole.length - cut;
      } else push("operator", whole);
    } else push("text", whole);
    at = scanner.lastIndex;
  }
  if (at < source.length) push("text", source.slice(at));
  return tokens;
}
