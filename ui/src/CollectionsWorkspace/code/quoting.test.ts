// The quoting helpers, each read back by the rule of its language.
import { describe, expect, it } from "vitest";
import { csharpVerbatim, jsonQuote, kotlinQuote, powershellQuote, shellQuote, singleQuote } from "./quoting";

const nasty = `it's "q" $HOME \`cmd\` back\\slash`;

describe("quoting", () => {
  it.each([
    [shellQuote, "it's", `'it'\\''s'`],
    [shellQuote, `$x \`y\` \\ "z"`, `'$x \`y\` \\ "z"'`],
    [powershellQuote, "it's $x", `'it''s $x'`],
    [singleQuote, String.raw`it's a\b \\`, String.raw`'it\'s a\\b \\\\'`],
    [jsonQuote, `a"b\\c\nd`, String.raw`"a\"b\\c\nd"`],
    [kotlinQuote, `$name "x" \\`, String.raw`"\$name \"x\" \\"`],
    [kotlinQuote, "form\ffeed", String.raw`"form\u000Cfeed"`],
    [csharpVerbatim, `say "hi" \\n`, `@"say ""hi"" \\n"`],
  ] as const)("%o(%j) is %s", (quote, text, expected) => {
    expect(quote(text)).toBe(expected);
  });

  it("reads back to the same text by each language's rule", () => {
    const readShell = (q: string) => q.slice(1, -1).replaceAll(`'\\''`, "'");
    const readPowershell = (q: string) => q.slice(1, -1).replaceAll("''", "'");
    const readSingle = (q: string) => q.slice(1, -1).replace(/\\([\\'])/g, "$1");
    const readVerbatim = (q: string) => q.slice(2, -1).replaceAll('""', '"');
    expect(readShell(shellQuote(nasty))).toBe(nasty);
    expect(readPowershell(powershellQuote(nasty))).toBe(nasty);
    expect(readSingle(singleQuote(nasty))).toBe(nasty);
    expect(JSON.parse(jsonQuote(nasty))).toBe(nasty);
    expect(JSON.parse(kotlinQuote(nasty).replaceAll("\\$", "$"))).toBe(nasty);
    expect(readVerbatim(csharpVerbatim(nasty))).toBe(nasty);
  });
});
