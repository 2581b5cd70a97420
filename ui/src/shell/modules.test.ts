// The rail rule across the user's map, the workspace's map and the session's permissions, and the
// theme switch's family rule.
import { describe, expect, it } from "vitest";
import { mayShow, railModules, type RailInputs } from "./modules";
import { normalizeTheme, toggledTheme } from "./themes";

const all = ["*"];

describe("rail", () => {
  const cases: Array<[string, RailInputs, string[]]> = [
    ["first start, every permission", { userMap: {}, workspaceMap: {}, permissions: all }, ["home", "collections", "tests", "flows", "diagrams"]],
    ["no permissions: Home only", { userMap: { git: true }, workspaceMap: {}, permissions: [] }, ["home"]],
    [
      "tests switched on but not permitted",
      { userMap: { tests: true }, workspaceMap: {}, permissions: ["module:quelvar:view", "module:flows:view"] },
      ["home", "collections", "flows"],
    ],
    [
      "user map turns on git and a placeholder, off flows",
      { userMap: { git: true, team: true, flows: false }, workspaceMap: {}, permissions: all },
      ["home", "collections", "tests", "git", "diagrams", "team"],
    ],
    [
      "workspace map turns collections off and cannot turn home off",
      { userMap: {}, workspaceMap: { collections: false, home: false, git: true }, permissions: all },
      ["home", "tests", "flows", "diagrams"],
    ],
    ["settings never in the rail", { userMap: { settings: true }, workspaceMap: {}, permissions: all }, ["home", "collections", "tests", "flows", "diagrams"]],
    [
      "user map says false for home: still shown",
      { userMap: { home: false }, workspaceMap: {}, permissions: ["module:diagrams:view"] },
      ["home", "diagrams"],
    ],
  ];
  it.each(cases)("%s", (_name, inputs, expected) => {
    expect(railModules(inputs).map((m) => m.id)).toEqual(expected);
  });

  it("may show Settings and rail modules only", () => {
    const rail = railModules({ userMap: {}, workspaceMap: {}, permissions: [] });
    expect(["settings", "home", "collections", "bogus"].map((id) => mayShow(id, rail))).toEqual([true, true, false, false]);
  });
});

describe("themes", () => {
  const cases: Array<[string, string]> = [
    ["monokaiLight", "monokai"],
    ["monokai", "monokaiLight"],
    ["white", "night"],
    ["night", "white"],
    ["light", "dark"],
    ["githubDark", "githubLight"],
    ["automationLight", "automationDark"],
    ["jetbrainsDracula", "jetbrainsDraculaLight"],
  ];
  it.each(cases)("toggling %s gives %s", (from, to) => {
    expect(toggledTheme(normalizeTheme(from))).toBe(to);
  });
  it.each([["bogus"], [""], [null], ["Light"]])("%j is light", (value) => {
    expect(normalizeTheme(value)).toBe("light");
  });
});
