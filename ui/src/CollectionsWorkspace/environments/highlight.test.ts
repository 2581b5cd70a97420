// The pieces behind a variable-aware field: references ok or missing, JSON and GraphQL tokens
// around and across them, and the text given back whole.
import { describe, expect, it } from "vitest";
import { highlightPieces, maxHighlighted, type FieldLanguage } from "./highlight";

const known = (name: string) => name === "host" || name.startsWith("$");
const shape = (text: string, language: FieldLanguage = "plain") =>
  highlightPieces(text, known, language)
    .map((p) => `${p.kind}:${p.kind === "text" ? p.text.trim() : p.text}`)
    .filter((p) => p !== "text:");

describe("field highlighting", () => {
  it.each<[string, FieldLanguage, string[]]>([
    ["{{host}}/a/{{nope}}?x={{ $guid }}", "plain", ["ok:{{host}}", "text:/a/", "missing:{{nope}}", "text:?x=", "ok:{{ $guid }}"]],
    ["{{ unclosed", "plain", ["text:{{ unclosed"]],
    ['{"a": "x{{host}}y", "n": 1.5e3, "b": true, "z": null}', "json", ["punctuation:{", 'key:"a"', "punctuation::", 'string:"x', "ok:{{host}}", 'string:y"', "punctuation:,", 'key:"n"', "punctuation::", "number:1.5e3", "punctuation:,", 'key:"b"', "punctuation::", "literal:true", "punctuation:,", 'key:"z"', "punctuation::", "literal:null", "punctuation:}"]],
    ['{"id": {{nope}}}', "json", ["punctuation:{", 'key:"id"', "punctuation::", "missing:{{nope}}", "punctuation:}"]],
    ['query Q($id: ID!) { user(id: $id, k: "{{host}}") { name } } # done', "graphql", ["keyword:query", "field:Q", "text:(", "variable:$id", "text::", "builtin:ID", "text:!) {", "field:user", "text:(", "field:id", "text::", "variable:$id", "text:,", "field:k", "text::", 'string:"', "ok:{{host}}", 'string:"', "text:) {", "field:name", "text:} }", "comment:# done"]],
  ])("%s (%s)", (text, language, expected) => {
    const pieces = highlightPieces(text, known, language);
    expect(pieces.map((p) => p.text).join("")).toBe(text);
    expect(shape(text, language)).toEqual(expected);
  });

  it("names the variable on each reference", () => {
    expect(highlightPieces("a {{ host }} b", known).find((p) => p.kind === "ok")?.name).toBe("host");
  });

  it("leaves a very long text plain", () => {
    const text = `{{host}}${"x".repeat(maxHighlighted)}`;
    expect(highlightPieces(text, known, "json")).toEqual([{ text, kind: "text" }]);
  });
});
