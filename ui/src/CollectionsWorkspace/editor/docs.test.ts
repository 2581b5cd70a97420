// The Docs tab's rules: blank lines inside a table removed, and which link addresses survive.
import { describe, expect, it } from "vitest";
import { joinTableRows, safeDocsUrl } from "./docs";

describe("tables kept whole", () => {
  it.each([
    ["a blank line between two rows", "| a | b |\n|---|---|\n\n| 1 | 2 |", "| a | b |\n|---|---|\n| 1 | 2 |"],
    ["several blank lines, blanks in them", "| a | b |\n  \n\n| 1 | 2 |", "| a | b |\n| 1 | 2 |"],
    ["a paragraph after a table stays apart", "| a | b |\n\ntext", "| a | b |\n\ntext"],
    ["a line that does not end in a bar is no row", "| a\n\n| b |", "| a\n\n| b |"],
    ["two bars are enough", "| a |\n\n| b |", "| a |\n| b |"],
    ["rows indented", "  | a | b |\n\n  | c | d |", "  | a | b |\n  | c | d |"],
    ["text between rows stays", "| a | b |\n\nx\n\n| c | d |", "| a | b |\n\nx\n\n| c | d |"],
  ])("%s", (_what, text, expected) => {
    expect(joinTableRows(text)).toBe(expected);
  });
});

describe("link addresses", () => {
  it.each([
    ["https://example.com/a?b#c", "https://example.com/a?b#c"],
    ["http://example.com", "http://example.com"],
    ["mailto:team@example.com", "mailto:team@example.com"],
    ["javascript:alert(1)", ""],
    [" JavaScript:alert(1)", ""],
    ["data:text/html,<script>x</script>", ""],
    ["vbscript:msgbox", ""],
    ["/relative/path", ""],
    ["#anchor", ""],
    ["file:///etc/passwd", ""],
  ])("%s", (url, expected) => {
    expect(safeDocsUrl(url)).toBe(expected);
  });
});
