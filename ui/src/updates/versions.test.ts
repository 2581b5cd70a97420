// The notes' version order: release numbers first, then a release above its pre-releases, and
// pre-releases as plain text (so "beta.10" sorts before "beta.9").
import { describe, expect, it } from "vitest";
import { compareVersions } from "./versions";

// [a, b, sign of compareVersions(a, b)]
const rows: Array<[string, string, -1 | 0 | 1]> = [
  ["1.0.0", "1.0.0-beta", 1],
  ["1.0.0-beta", "1.0.0", -1],
  ["1.0.10", "1.0.9", 1],
  ["1.0", "1.0.0", 0],
  ["1.0.0", "1", 0],
  ["2.0.0", "1.99.99", 1],
  ["1.0.1", "1.0.1", 0],
  ["1.0.0-beta.2", "1.0.0-beta.2", 0],
  ["1.0.0-alpha", "1.0.0-beta", -1],
  // Text order, documented: the tenth beta ranks before the ninth.
  ["1.0.0-beta.10", "1.0.0-beta.9", -1],
  // Parts that are no number count as 0: an unreadable stored version is older than every note.
  ["garbage", "0.1.0", -1],
  ["garbage", "0", 0],
  ["1.x.3", "1.0.3", 0],
  ["", "0.0.0", 0],
];

describe("compareVersions", () => {
  it.each(rows)("%s against %s", (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
    // The order is antisymmetric.
    expect(Math.sign(compareVersions(b, a))).toBe(-sign || 0);
  });
});
