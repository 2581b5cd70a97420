// The workspace's number formats, the movement line and the name taken from a URL, as tables.
import { describe, expect, it } from "vitest";
import { formatBuildVolume, formatDuration, formatFilamentLength, formatFilamentWeight, formatTimeOfDay, movementLine, printerNameFromUrl } from "./format";

describe("formatDuration", () => {
  it.each([
    [93_784, "1d 2h 3m"],
    [86_400, "1d 0h 0m"],
    [3_720, "1h 2m"],
    [3_600, "1h 0m"],
    [125, "2m 5s"],
    [60, "1m 0s"],
    [42, "42s"],
    [42.9, "42s"],
    [0.4, "0s"],
    [0, "-"],
    [-5, "-"],
    [Number.NaN, "-"],
  ])("%s s is %s", (seconds, text) => expect(formatDuration(seconds)).toBe(text));
});

describe("filament", () => {
  it.each([
    [1234.5, 5678, "1.23 / 5.68 m"],
    [1234.5, 0, "1.23 m"],
    [0, 0, "0.00 m"],
  ])("length %s of %s mm is %s", (used, total, text) => expect(formatFilamentLength(used, total)).toBe(text));

  it.each([
    [3.24, 12, "3.2 / 12.0 g"],
    [3.25, 0, "3.3 g"],
  ])("weight %s of %s g is %s", (used, total, text) => expect(formatFilamentWeight(used, total)).toBe(text));
});

describe("movementLine", () => {
  it.each([
    [{ xMm: 10.5, yMm: 20.256, zMm: 0.2, eMm: 33.12346, capturedAt: "2026-01-01T10:00:00Z" }, "G1 X10.50 Y20.26 Z0.20 E33.1235"],
    [{ xMm: 0, yMm: 0, zMm: 0, eMm: 0, capturedAt: "2026-01-01T10:00:00Z" }, "G1 X0.00 Y0.00 Z0.00 E0.0000"],
    [{ xMm: 10, yMm: 20, zMm: 1, eMm: 2, capturedAt: "" }, "No movement snapshot"],
  ])("%o gives %s", (runtime, line) => expect(movementLine(runtime)).toBe(line));
});

describe("formatBuildVolume", () => {
  it.each([
    [218.88, 122.88, 250, "218.9 x 122.9 x 250 mm"],
    [300, 300, 300, "300 x 300 x 300 mm"],
    [235.04, 235, 250.5, "235.0 x 235 x 250.5 mm"],
  ])("%s, %s, %s", (x, y, z, text) => expect(formatBuildVolume(x, y, z)).toBe(text));
});

describe("printerNameFromUrl", () => {
  it.each([
    ["http://my-voron.local:7125", "my voron local"],
    ["  https://Ender-3.LAN/  ", "ender 3 lan"],
    ["http://192.168.1.20", "192 168 1 20"],
    ["my-voron.local", "Klipper printer"],
    ["", "Klipper printer"],
    ["file:///tmp/x", "Klipper printer"],
  ])("%j is named %j", (url, name) => expect(printerNameFromUrl(url)).toBe(name));
});

describe("formatTimeOfDay", () => {
  it("shows hours, minutes and seconds in the given locale, and a dash for what cannot be read", () => {
    const at = new Date(2026, 0, 2, 9, 5, 7);
    expect(formatTimeOfDay(at.getTime(), "en-GB")).toBe("09:05:07");
    expect(formatTimeOfDay(at.toISOString(), "en-GB")).toBe("09:05:07");
    expect(formatTimeOfDay("", "en-GB")).toBe("-");
    expect(formatTimeOfDay("yesterday", "en-GB")).toBe("-");
  });
});
