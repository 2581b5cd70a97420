// quelvar links to in-app paths: the scheme in any case, leading slashes folded, control
// characters and backslashes refused, only workspace and request routes taken, the fragment
// dropped; and only the first good link of a hand-over is opened, as a new history entry.
import { afterEach, describe, expect, it } from "vitest";
import { followLinks, linkToPath } from "./reader";

const rows: Array<[string, string | null]> = [
  ["quelvar://workspaces/W/requests/R?tab=docs#x", "/workspaces/W/requests/R?tab=docs"],
  ["quelvar:/settings", null],
  ["QUELVAR://requests/R", "/requests/R"],
  ["quelvar://workspaces/W", "/workspaces/W"],
  ["quelvar:///workspaces/W", "/workspaces/W"],
  ["quelvar:requests/R", "/requests/R"],
  ["quelvar://workspaces/W/collections", "/workspaces/W/collections"],
  ["quelvar://workspaces/W/nonsense/R", null],
  ["quelvar://requests", null],
  ["quelvar://requests/R\\..\\x", null],
  ["quelvar://requests/R\u0001", null],
  ["quelvar://requests/R\u007f", null],
  ["quelvar://requests/R\n", null],
  ["quelvarx://workspaces/W", null],
  ["https://workspaces/W", null],
  ["quelvar:", null],
  ["quelvar://share/tok1", null],
  ["quelvar://auth/callback?code=1", null],
];

describe("linkToPath", () => {
  it.each(rows)("%j", (link, path) => {
    expect(linkToPath(link)).toBe(path);
  });
});

describe("followLinks", () => {
  afterEach(() => window.history.replaceState(null, "", "/"));

  it("opens the first path as a new entry and ignores the rest", () => {
    window.history.replaceState(null, "", "/start");
    const before = window.history.length;
    const seen: string[] = [];
    const onPop = () => seen.push(`${window.location.pathname}${window.location.search}`);
    window.addEventListener("popstate", onPop);
    followLinks(["quelvar:/settings", "quelvar://requests/R1", "quelvar://requests/R2"]);
    window.removeEventListener("popstate", onPop);
    expect(seen).toEqual(["/requests/R1"]);
    expect(window.history.length).toBe(before + 1);
  });

  it("does nothing when no link names a path", () => {
    window.history.replaceState(null, "", "/start");
    followLinks(["quelvar:/settings", "mailto:x@example.test"]);
    expect(window.location.pathname).toBe("/start");
  });
});
