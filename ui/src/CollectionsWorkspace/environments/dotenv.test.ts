// Reading ".env" text: every rule (byte-order mark, trimming, comments, "export ", "=", the key
// pattern, both quotes with the escapes, " #" comments) and skipped lines with their line numbers.
import { describe, expect, it } from "vitest";
import { parseDotenv } from "./dotenv";

describe("parseDotenv", () => {
  it.each([
    ["plain", "A=1", [["A", "1"]]],
    ["trimmed line and value", "   A =  spaced out  ", [["A", "spaced out"]]],
    ["byte-order mark", "\uFEFFA=1", [["A", "1"]]],
    ["comment and empty lines", "# note\n\n  # indented note\nA=1", [["A", "1"]]],
    ["export prefix", "export TOKEN=abc", [["TOKEN", "abc"]]],
    ["single quotes raw, # inside", "export TOKEN='a#b'", [["TOKEN", "a#b"]]],
    ["single quotes keep escapes as written", "A='x\\ny # z'", [["A", "x\\ny # z"]]],
    ["double quotes with the five escapes", 'A="l1\\nl2\\r\\t\\"q\\" \\\\ \\x"', [["A", 'l1\nl2\r\t"q" \\ \\x']]],
    ["double quotes keep # after a blank", 'A="v # not a comment"', [["A", "v # not a comment"]]],
    ["unquoted comment after white space", "NOTE=abc # later", [["NOTE", "abc"]]],
    ["# without white space is kept", "URL=http://h/#frag", [["URL", "http://h/#frag"]]],
    ["tab before #", "A=x\t#c", [["A", "x"]]],
    ["empty value", "A=", [["A", ""]]],
    ["= in the value", "A=b=c", [["A", "b=c"]]],
    ["key with dots and dashes", "_a.b-c=1", [["_a.b-c", "1"]]],
    ["a lone quote is not a quoted value", "A='", [["A", "'"]]],
    ["later line wins", "A=1\nA=2", [["A", "2"]]],
    ["CR LF lines", "A=1\r\nB=2\r\n", [["A", "1"], ["B", "2"]]],
    ["__proto__ is a name like any other", "__proto__=x", [["__proto__", "x"]]],
  ])("%s", (_, text, values) => {
    const result = parseDotenv(text);
    expect(Object.entries(result.values)).toEqual(values);
    expect(result.skipped).toEqual([]);
  });

  it("skips bad lines with their messages and still loads the others", () => {
    const result = parseDotenv("export TOKEN='a#b'\nNOTE=abc # later\n1X=2\n=novalue\njust text\nexport\nA B=1\nOK=yes");
    expect({ ...result.values }).toEqual({ TOKEN: "a#b", NOTE: "abc", OK: "yes" });
    expect(result.skipped).toEqual([
      { line: 3, message: 'Line 3: invalid variable name "1X"' },
      { line: 4, message: "Line 4: expected KEY=value" },
      { line: 5, message: "Line 5: expected KEY=value" },
      { line: 6, message: "Line 6: expected KEY=value" },
      { line: 7, message: 'Line 7: invalid variable name "A B"' },
    ]);
  });
});
