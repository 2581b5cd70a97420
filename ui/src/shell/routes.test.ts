// The module paths as tables (module for a path, path for a module) and the navigation primitive.
import { afterEach, describe, expect, it } from "vitest";
import { isModulePath, moduleForPath, navigate, pathForModule } from "./routes";

describe("module for a path", () => {
  const cases: Array<[string, string]> = [
    ["/", "home"],
    ["", "home"],
    ["/collections", "collections"],
    ["/collections/", "collections"],
    ["//collections", "collections"],
    ["/collections?x=1#y", "collections"],
    ["/requests/r1", "collections"],
    ["/workspaces/abc/requests/r1", "collections"],
    ["/Settings", "home"],
    ["/settings/about", "settings"],
    ["/tests", "tests"],
    ["/nowhere", "home"],
    ["/#tests", "home"],
  ];
  it.each(cases)("%j -> %s", (path, module) => expect(moduleForPath(path)).toBe(module));

  it.each([
    ["/", true],
    ["/Settings", false],
    ["/nowhere/x", false],
    ["/workspaces/a", true],
    ["//collections/", true],
  ])("%j names a module: %s", (path, named) => expect(isModulePath(path)).toBe(named));

  it("module paths, unknown ids go home", () => {
    expect(["home", "collections", "admin", "bogus"].map(pathForModule)).toEqual(["/", "/collections", "/admin", "/"]);
  });
});

describe("navigate", () => {
  afterEach(() => window.history.replaceState(null, "", "/"));
  it("pushes or replaces, then raises popstate", () => {
    const seen: string[] = [];
    const listener = () => seen.push(window.location.pathname);
    window.addEventListener("popstate", listener);
    const before = window.history.length;
    navigate("/tests");
    navigate("/flows", true);
    window.removeEventListener("popstate", listener);
    expect(seen).toEqual(["/tests", "/flows"]);
    expect(window.history.length).toBe(before + 1);
  });
});
