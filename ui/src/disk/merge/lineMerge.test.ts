// The line merge: chunks taken from the side that changed, clashes refused, the tie rule of the
// matching walk, and the size bound checked before any table is made.
import { describe, expect, it } from "vitest";
import { lineMerge, lineMergeCellLimit, splitLines } from "./lineMerge";

const lines = (count: number, tag = "line") => Array.from({ length: count }, (_, index) => `${tag} ${index}\n`).join("");

describe("lineMerge", () => {
  const rows: Array<[string, string, string, string, string | null]> = [
    ["both equal", "a\n", "x\n", "x\n", "x\n"],
    ["only theirs changed", "a\nb\n", "a\nb\n", "a\nB\n", "a\nB\n"],
    ["only ours changed", "a\nb\n", "A\nb\n", "a\nb\n", "A\nb\n"],
    ["edits on different lines", "1\n2\n3\n4\n5\n", "1\nTWO\n3\n4\n5\n", "1\n2\n3\n4\nFIVE\n", "1\nTWO\n3\n4\nFIVE\n"],
    ["one line changed differently", "1\n2\n3\n", "1\nX\n3\n", "1\nY\n3\n", null],
    ["one line changed alike on both sides, another on one", "1\n2\n3\n4\n", "1\nX\n3\n4\n", "1\nX\n3\nZ\n", "1\nX\n3\nZ\n"],
    ["insertions at both ends", "m\n", "top\nm\n", "m\nend\n", "top\nm\nend\n"],
    ["insertions at one place on both sides", "a\nb\n", "a\nx\nb\n", "a\ny\nb\n", null],
    ["a deleted line and an edit two lines on", "a\nb\nc\nd\n", "a\nc\nd\n", "a\nb\nc\nD\n", "a\nc\nD\n"],
    ["a deleted line next to an edit", "a\nb\nc\n", "a\nc\n", "a\nb\nC\n", null],
    ["a deleted line that the other side edited", "a\nb\nc\n", "a\nc\n", "a\nB\nc\n", null],
    ["a last line without a line feed is a line of its own", "a\nb\nc", "A\nb\nc", "a\nb\nc\n", "A\nb\nc\n"],
    ["from an empty base, the same lines added", "", "x\n", "x\n", "x\n"],
    ["from an empty base, different lines", "", "x\n", "y\n", null],
    // The walk skips a base line on a tie, so theirs' "a" pairs with the second base line.
    ["the tie rule of the matching walk", "a\na\n", "a\na\nb\n", "b\na\n", "b\na\nb\n"],
  ];
  it.each(rows)("%s", (_name, base, ours, theirs, merged) => {
    expect(lineMerge(base, ours, theirs)).toBe(merged);
  });

  it("splits lines keeping their line feeds", () => {
    expect(splitLines("a\n\nb")).toEqual(["a\n", "\n", "b"]);
    expect(splitLines("")).toEqual([]);
  });

  it("gives up beyond the bound and merges at it", () => {
    // 3,000 × 2,000 = 6,000,000 cells: refused, though the edits are far apart.
    const base = lines(3000);
    const shorter = lines(2000);
    expect(lineMerge(base, `top\n${shorter}`, `${shorter}end\n`)).toBeNull();
    // 2,000 × 2,000 = 4,000,000 cells, exactly the bound: still merged.
    expect(2000 * 2000).toBe(lineMergeCellLimit);
    const at = lines(2000);
    const ours = at.replace("line 1\n", "first edit\n");
    const theirs = at.replace("line 1998\n", "last edit\n");
    expect(lineMerge(at, ours, theirs)).toBe(at.replace("line 1\n", "first edit\n").replace("line 1998\n", "last edit\n"));
    // One line more on a side crosses it.
    expect(lineMerge(at, `${ours}x\n`, theirs)).toBeNull();
  });
});
