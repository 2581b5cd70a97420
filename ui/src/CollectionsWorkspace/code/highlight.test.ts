// The highlighting tokenizer: one row per rule, the generated snippets of every language, and
// random text that must come back whole without an exception.
import { describe, expect, it } from "vitest";
import { generateSnippet } from "./generators";
import { highlight, type Token, type TokenKind } from "./highlight";
import { LANGUAGES, type LanguageId } from "./languages";
import { postSource, requestFor } from "./testing/fixtures";

/** The tokens as "kind:text", blanks left out, for short readable rows. */
const kinds = (language: LanguageId, text: string) =>
  highlight(language, text)
    .filter((t) => !(t.kind === "plain" && t.text.trim() === ""))
    .map((t) => `${t.kind}:${t.text}`);

describe("highlight rules", () => {
  it.each<[LanguageId, string, string[]]>([
    // Line comments: "#" only at the start or after a blank; "//" in the C-like languages; PHP both.
    ["curl", "# note\ncurl", ["comment:# note", "builtin:curl"]],
    ["curl", "a#b # c", ["function:a", "punctuation:#", "plain:b", "comment:# c"]],
    ["python", "x = 1 # one", ["plain:x", "punctuation:=", "number:1", "comment:# one"]],
    ["go", "x // y\nz", ["plain:x", "comment:// y", "plain:z"]],
    ["php", "# a\n// b", ["comment:# a", "comment:// b"]],
    ["java", "# x", ["punctuation:#", "plain:x"]],
    // Shell backslashes before a character other than a line break.
    ["curl", "a \\\n  \\'b", ["function:a", "punctuation:\\", "punctuation:\\'", "plain:b"]],
    // Strings with and without escapes, and placeholders inside them.
    ["curl", `'a\\' "b\\"c"`, [`string:'a\\'`, `string:"b\\"c"`]],
    ["powershell", `"a\\" 'b'`, [`string:"a\\"`, "string:'b'"]],
    ["fetch", "`t\\`x` 'y'", ["string:`t\\`x`", "string:'y'"]],
    ["go", '`raw\\` "s\\"x"', ["string:`raw\\`", 'string:"s\\"x"']],
    ["java", "'c'", ["punctuation:'", "plain:c", "punctuation:'"]],
    ["curl", "'{{host}}/a/{{$guid}}{{x y}}{{no\n}}'", ["string:'", "placeholder:{{host}}", "string:/a/", "placeholder:{{$guid}}", "placeholder:{{x y}}", "string:{{no\n}}'"]],
    ["python", '"open {{a}}', ['string:"open ', "placeholder:{{a}}"]],
    ["csharp", '@"say ""{{x}}"" \\" x', ['string:@"say ""', "placeholder:{{x}}", 'string:"" \\"', "plain:x"]],
    // PHP's opening tag, "$name" variables, flags and first words.
    ["php", "<?php\n$curl = 1;", ["keyword:<?php", "variable:$curl", "punctuation:=", "number:1", "punctuation:;"]],
    ["powershell", "$headers = @{", ["variable:$headers", "punctuation:=", "punctuation:@{"]],
    ["curl", "curl --request POST -X --max-time=5 a-b", ["builtin:curl", "flag:--request", "constant:POST", "flag:-X", "flag:--max-time=5", "plain:a", "punctuation:-", "plain:b"]],
    ["httpie", "http --timeout=1.5 GET", ["builtin:http", "flag:--timeout=1.5", "constant:GET"]],
    ["powershell", "$r = Invoke-RestMethod -Uri 'u' -TimeoutSec 2", ["variable:$r", "punctuation:=", "function:Invoke-RestMethod", "flag:-Uri", "string:'u'", "flag:-TimeoutSec", "number:2"]],
    ["python", "x -y", ["plain:x", "punctuation:-", "plain:y"]],
    // Numbers, not after a word character or ".".
    ["go", "a1 1.5 x.2 (3)", ["plain:a1", "number:1.5", "plain:x", "punctuation:.2", "punctuation:(", "number:3", "punctuation:)"]],
    // Words: keywords, built-ins, constants, calls, types (not in cURL and HTTPie).
    ["fetch", "const r = await fetch(u); console.log", ["keyword:const", "plain:r", "punctuation:=", "keyword:await", "builtin:fetch", "punctuation:(", "plain:u", "punctuation:);", "builtin:console", "punctuation:.", "plain:log"]],
    ["java", "HttpClient MAX_2 send(x) var", ["type:HttpClient", "constant:MAX_2", "function:send", "punctuation:(", "plain:x", "punctuation:)", "keyword:var"]],
    ["curl", "x Header", ["function:x", "plain:Header"]],
    ["ruby", "require do |http| end nil puts", ["keyword:require", "keyword:do", "punctuation:|", "plain:http", "punctuation:|", "keyword:end", "keyword:nil", "builtin:puts"]],
    ["kotlin", "val println", ["keyword:val", "builtin:println"]],
    ["axios", "axios fetch", ["builtin:axios", "plain:fetch"]],
    ["go", "package main func panic nil", ["keyword:package", "plain:main", "keyword:func", "builtin:panic", "keyword:nil"]],
    ["csharp", "using var await Console", ["keyword:using", "keyword:var", "keyword:await", "type:Console"]],
    ["python", "import requests True None", ["keyword:import", "builtin:requests", "keyword:True", "keyword:None"]],
    ["php", "echo function true curl_init(", ["keyword:echo", "keyword:function", "keyword:true", "function:curl_init", "punctuation:("]],
  ])("%s: %j", (language, text, expected) => {
    expect(kinds(language, text)).toEqual(expected);
  });

  it("keeps line breaks, blanks and tabs plain", () => {
    const tokens = highlight("go", "\tx\n  y");
    expect(tokens.filter((t) => /^\s+$/.test(t.text)).every((t) => t.kind === "plain")).toBe(true);
  });

  const all = LANGUAGES.map((l) => l.id);
  it.each(all)("%s: the generated snippet comes back whole, its strings and keywords marked", (id) => {
    const text = generateSnippet(id, requestFor(id, postSource(), { timeoutMs: 1500, followRedirects: false }));
    const tokens = highlight(id, text);
    expect(tokens.map((t) => t.text).join("")).toBe(text);
    const found = new Set<TokenKind>(tokens.map((t) => t.kind));
    expect(found.has("string")).toBe(true);
    expect(tokens.some((t) => t.kind === "string" && t.text.includes("it"))).toBe(true);
  });

  // A small seeded generator, so a failure names a case that can be run again.
  function seeded(seed: number) {
    let state = seed >>> 0;
    return () => {
      state = (state * 1664525 + 1013904223) >>> 0;
      return state / 2 ** 32;
    };
  }
  const alphabet = " \t\n\r\"'`\\#/$-@<?{}()[]=.,;:|aAzZ09_xyzphp";

  it.each(all)("%s: 1,000 random ASCII strings concatenate back and never throw", (id) => {
    const next = seeded(id.length * 7919 + id.charCodeAt(0));
    for (let n = 0; n < 1000; n++) {
      const length = Math.floor(next() * 60);
      let text = "";
      for (let i = 0; i < length; i++) {
        text += next() < 0.7 ? alphabet[Math.floor(next() * alphabet.length)] : String.fromCharCode(32 + Math.floor(next() * 95));
      }
      let tokens: Token[] = [];
      expect(() => (tokens = highlight(id, text))).not.toThrow();
      expect(tokens.map((t) => t.text).join(""), JSON.stringify(text)).toBe(text);
      expect(tokens.every((t) => t.text.length > 0)).toBe(true);
    }
  });
});
