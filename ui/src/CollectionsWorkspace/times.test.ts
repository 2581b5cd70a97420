// Relative times of History and Trash, and the Trash's days left, rounded up.
import { describe, expect, it } from "vitest";
import { daysLeft, relativeTime } from "./times";

const now = Date.parse("2026-03-10T12:00:00Z");
const ago = (ms: number) => new Date(now - ms).toISOString();

describe("relativeTime", () => {
  it.each([
    [0, "just now"],
    [59_999, "just now"],
    [60_000, "1 min ago"],
    [59 * 60_000 + 59_999, "59 min ago"],
    [3_600_000, "1 h ago"],
    [23 * 3_600_000 + 3_599_999, "23 h ago"],
  ])("%i ms ago: %s", (ms, text) => {
    expect(relativeTime(ago(ms), now)).toBe(text);
  });

  it("a day or more gives the local date and time; unreadable gives nothing", () => {
    expect(relativeTime(ago(86_400_000), now)).toBe(new Date(now - 86_400_000).toLocaleString());
    expect(relativeTime("yesterday", now)).toBe("");
  });
});

describe("daysLeft", () => {
  const inMs = (ms: number) => new Date(now + ms).toISOString();
  it.each([
    [30 * 86_400_000, 30],
    [30 * 86_400_000 - 1000, 30],
    [29 * 86_400_000 + 1, 30],
    [86_400_000, 1],
    [1, 1],
    [0, 0],
    [-5000, 0],
  ])("%i ms left: %i days", (ms, days) => {
    expect(daysLeft(inMs(ms), now)).toBe(days);
  });
});
