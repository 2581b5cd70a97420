// The time-out field: what typed text stores and the placeholder by the scope chain.
import { describe, expect, it } from "vitest";
import { defaultScopeSettings, type ScopeLink } from "../../requests/model";
import { timeoutFromText, timeoutPlaceholder } from "./timeout";

describe("stored time-out", () => {
  it.each([
    ["12.6", 13],
    ["12.4", 12],
    ["-4", 0],
    ["", 0],
    ["  ", 0],
    ["abc", 0],
    ["1e3", 1000],
    ["2500", 2500],
  ])("%j stores %d", (text, stored) => {
    expect(timeoutFromText(text)).toBe(stored);
  });
});

const link = (kind: "collection" | "folder", timeout: number): ScopeLink => ({
  kind,
  id: `${kind}-${timeout}`,
  name: kind,
  settings: { ...defaultScopeSettings(), defaultTimeoutMs: timeout },
});

describe("placeholder", () => {
  it.each<[string, ScopeLink[], string]>([
    ["the collection's default", [link("collection", 5000)], "Inherit collection default (5000 ms)"],
    ["the nearest folder's default wins", [link("collection", 5000), link("folder", 700)], "Inherit collection default (700 ms)"],
    ["a folder without one takes the collection's", [link("collection", 5000), link("folder", 0)], "Inherit collection default (5000 ms)"],
    ["no default anywhere", [link("collection", 0)], "30000 ms (app default)"],
    ["no place yet", [], "30000 ms (app default)"],
  ])("%s", (_what, chain, text) => {
    expect(timeoutPlaceholder(chain)).toBe(text);
  });
});
