// The expiry label at its boundaries.
import { describe, expect, it } from "vitest";
import { expiryLabel } from "./expiry";

const now = 1_000_000_000;
const s = 1000;
const min = 60 * s;

describe("expiryLabel", () => {
  it.each([
    [0, undefined],
    [Number.NaN, undefined],
    [now, "Expired"],
    [now - 1, "Expired"],
    [now + 119 * s, "Expires in 119 s"],
    [now + 120 * s, "Expires in 2 min"],
    [now + 119 * min, "Expires in 119 min"],
    [now + 120 * min, "Expires in 2 h"],
    [now + 60 * min, "Expires in 60 min"],
    [now + 150 * min, "Expires in 3 h"],
    [now + 29.4 * s, "Expires in 29 s"],
  ])("%d gives %j", (expiresAt, label) => {
    expect(expiryLabel(expiresAt, now)).toBe(label);
  });
});
