// The whiteboard's icons: the nine groups and their counts, unique ids, the search, the stored
// file's name and the image drawn in the chosen colour.
import { describe, expect, it } from "vitest";
import { iconColours, iconFileId, iconGroups, iconSvg, searchIcons } from "./icons";

describe("the icon table", () => {
  it("holds the nine groups with their counts, 136 icons with unique ids", () => {
    expect(iconGroups.map((g) => [g.label, g.icons.length])).toEqual([
      ["People and places", 15],
      ["Devices", 14],
      ["Infrastructure", 25],
      ["Security", 10],
      ["Messaging and APIs", 12],
      ["Code and delivery", 23],
      ["Data and files", 13],
      ["Business", 12],
      ["Status and shapes", 12],
    ]);
    const ids = iconGroups.flatMap((g) => g.icons.map((i) => i.id));
    expect(new Set(ids).size).toBe(136);
    for (const icon of iconGroups.flatMap((g) => g.icons)) expect(icon.svg).toMatch(/^[\s\S]*<svg[\s\S]*<\/svg>\s*$/);
  });

  it.each([
    ["", 136],
    ["zzzz", 0],
    ["server", null],
    ["SECURITY", 10],
    ["database sql", 1],
  ])("a search for %j", (query, count) => {
    const found = searchIcons(query).flatMap((g) => g.icons);
    if (count !== null) expect(found).toHaveLength(count);
    else expect(found.map((i) => i.id)).toContain("server");
  });

  it("needs every word in the label, the search words or the group label", () => {
    const found = searchIcons("infrastructure disk").flatMap((g) => g.icons.map((i) => i.id));
    expect(found).toEqual(["hard-drive"]);
  });
});

describe("an icon's image", () => {
  it.each([
    ["server", "#2563eb", "icon-server-2563eb"],
    ["server", "#0F8F82", "icon-server-0f8f82"],
    ["git-branch", "#1e1e1e", "icon-git-branch-1e1e1e"],
  ])("%s in %s is stored as %s", (id, colour, fileId) => {
    expect(iconFileId(id, colour)).toBe(fileId);
  });

  it("is 56 by 56 with its lines in the colour and no fill of it", () => {
    const server = iconGroups.flatMap((g) => g.icons).find((i) => i.id === "server")!;
    const svg = iconSvg(server, "#2563eb");
    const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
    const root = doc.documentElement;
    expect([root.getAttribute("width"), root.getAttribute("height"), root.getAttribute("stroke"), root.getAttribute("fill")]).toEqual(["56", "56", "#2563eb", "none"]);
    expect(root.querySelectorAll("rect").length).toBeGreaterThan(0);
    expect(svg).not.toContain("currentColor");
    expect(svg).not.toContain("<!--");
  });

  it("offers the seven colours", () => {
    expect(iconColours).toEqual(["#1e1e1e", "#0f8f82", "#2563eb", "#7c3aed", "#dc2626", "#ea580c", "#64748b"]);
  });
});
