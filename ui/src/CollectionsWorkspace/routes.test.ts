// The Collections address grammar as tables: workspace paths and slugs, the UUID test, and
// what each route parses to.
import { describe, expect, it } from "vitest";
import { collectionsPath, isUuid, parse, slug, workspacePath, type Route } from "./routes";

describe("workspace paths", () => {
  const slugs: Array<[string, string]> = [
    ["Docs Tab", "docs-tab"],
    ["  --Hello, World!--  ", "hello-world"],
    ["ÄÖÜ", ""],
    ["v2_API", "v2-api"],
  ];
  it.each(slugs)("slug %j = %j", (text, expected) => expect(slug(text)).toBe(expected));

  it("builds workspace, resource and tab paths", () => {
    expect(workspacePath("a b")).toBe("/workspaces/a%20b/collections");
    expect(workspacePath("abc", { kind: "request", id: "r/1" }, "Docs Tab")).toBe("/workspaces/abc/requests/r%2F1?tab=docs-tab");
    expect(workspacePath("abc", { kind: "environment", id: "e" }, " !! ")).toBe("/workspaces/abc/environments/e");
  });

  const uuids: Array<[string, boolean]> = [
    ["123e4567-e89b-42d3-a456-426614174000", true],
    ["123E4567-E89B-12D3-B456-426614174000", true],
    ["123e4567-e89b-52d3-9456-426614174000", true],
    ["123e4567-e89b-62d3-a456-426614174000", false],
    ["123e4567-e89b-02d3-a456-426614174000", false],
    ["123e4567-e89b-42d3-c456-426614174000", false],
    ["123e4567-e89b-42d3-7456-426614174000", false],
    ["workspace:123e4567-e89b-42d3-a456-426614174000", false],
    ["123e4567e89b42d3a456426614174000", false],
  ];
  it.each(uuids)("uuid %s: %s", (id, expected) => expect(isUuid(id)).toBe(expected));

  it("collections path of local and server workspaces", () => {
    expect(collectionsPath("workspace:default")).toBe("/collections");
    expect(collectionsPath("123e4567-e89b-42d3-a456-426614174000")).toBe("/workspaces/123e4567-e89b-42d3-a456-426614174000/collections");
  });
});

describe("parse", () => {
  const ws = (workspaceId: string, resource: { kind: string; id: string } | null, tab = ""): Route =>
    ({ kind: "workspace", workspaceId, resource, tab }) as Route;
  const cases: Array<[string, Route]> = [
    ["/workspaces/abc/requests/r1?tab=Docs%20Tab", ws("abc", { kind: "request", id: "r1" }, "docs tab")],
    ["/workspaces/abc", ws("abc", null)],
    ["/workspaces/abc/", ws("abc", null)],
    ["/workspaces/abc/collections", ws("abc", null)],
    ["/WORKSPACES/abc/Collections?tab=%20X%20", ws("abc", null, "x")],
    ["/workspaces/a%20b/FOLDERS/f%2F1#share?x", ws("a b", { kind: "folder", id: "f/1" })],
    ["/workspaces/abc/runs/9", ws("abc", { kind: "run", id: "9" })],
    ["/workspaces/abc/requests", { kind: "invalid-workspace-path", workspaceId: "abc" }],
    ["/workspaces/abc/teams/x", { kind: "invalid-workspace-path", workspaceId: "abc" }],
    ["/workspaces/abc/requests/r1/more", { kind: "invalid-workspace-path", workspaceId: "abc" }],
    ["/requests/r1?x=1", { kind: "request-redirect", requestId: "r1" }],
    ["/Requests/r%201", { kind: "request-redirect", requestId: "r 1" }],
    ["/requests/r1/extra", { kind: "other" }],
    ["/requests", { kind: "other" }],
    ["/workspaces", { kind: "other" }],
    ["/workspaces/%E0%A4%A/collections", { kind: "other" }],
    ["/requests/%zz", { kind: "other" }],
    ["/collections", { kind: "other" }],
    ["/", { kind: "other" }],
  ];
  it.each(cases)("%j", (path, route) => expect(parse(path)).toEqual(route));
});
