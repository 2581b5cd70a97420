// @vitest-environment node
// The stored assertion record: reading lists as stored (bad entries skipped, values made text),
// new records and a change of source, and what the editor shows per source and operator.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  newAssertion,
  operatorLabel,
  OPERATORS_BY_SOURCE,
  readAssertions,
  showsExpected,
  showsPath,
  sourceLabel,
  withSource,
  ASSERTION_SOURCES,
  type Assertion,
} from ".";

afterEach(() => vi.unstubAllGlobals());

describe("readAssertions", () => {
  it.each<[string, unknown]>([
    ["null", null],
    ["an object", { source: "status", operator: "equals" }],
    ["a text", "[]"],
    ["a number", 5],
  ])("reads %s as no assertions", (_, value) => {
    expect(readAssertions(value)).toEqual([]);
  });

  it("skips entries that are not objects or name an unknown source or operator", () => {
    const stored = [
      5,
      null,
      [],
      "status",
      { source: "status" },
      { source: "nope", operator: "equals" },
      { source: "status", operator: "between" },
      { source: "status", operator: "equals", expected: 200 },
    ];
    expect(readAssertions(stored)).toEqual([
      { id: "assertion-8", enabled: true, source: "status", path: "", operator: "equals", expected: "200", label: "" },
    ]);
  });

  it.each<[string, Record<string, unknown>, Partial<Assertion>]>([
    ["a kept id", { id: "mine" }, { id: "mine" }],
    ["a blank id", { id: "" }, { id: "assertion-1" }],
    ["an id that is no text", { id: 7 }, { id: "assertion-1" }],
    ["expected 5", { expected: 5 }, { expected: "5" }],
    ["expected null", { expected: null }, { expected: "" }],
    ["expected true", { expected: true }, { expected: "true" }],
    ["expected a schema object", { expected: { type: "object" } }, { expected: '{"type":"object"}' }],
    ["enabled false", { enabled: false }, { enabled: false }],
    ["enabled as the text false", { enabled: "false" }, { enabled: true }],
    ["enabled 0", { enabled: 0 }, { enabled: true }],
    ["path and label that are no text", { path: 3, label: ["x"] }, { path: "", label: "" }],
    ["path and label as stored", { path: " $.a ", label: " Mine " }, { path: " $.a ", label: " Mine " }],
  ])("reads %s", (_, fields, read) => {
    expect(readAssertions([{ source: "json", operator: "equals", ...fields }])[0]).toMatchObject(read);
  });
});

describe("new assertions", () => {
  it.each<[Assertion["source"], Pick<Assertion, "operator" | "expected" | "path">]>([
    ["status", { operator: "equals", expected: "200", path: "" }],
    ["header", { operator: "contains", expected: "json", path: "Content-Type" }],
    ["body", { operator: "contains", expected: "", path: "" }],
    ["json", { operator: "exists", expected: "", path: "$.id" }],
    ["duration", { operator: "lessThan", expected: "1000", path: "" }],
    ["size", { operator: "lessThan", expected: "1048576", path: "" }],
    ["ai", { operator: "satisfies", expected: "", path: "" }],
  ])("%s starts with its defaults", (source, fields) => {
    expect(newAssertion(source)).toMatchObject({ source, enabled: true, label: "", ...fields });
  });

  it("is a status check by default, with a fresh UUID id", () => {
    const first = newAssertion();
    expect(first.source).toBe("status");
    expect(first.id).toMatch(/^assertion-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newAssertion().id).not.toBe(first.id);
  });

  it("without a UUID source its id is the time and random digits in base 36", () => {
    const real = globalThis.crypto;
    vi.stubGlobal("crypto", { getRandomValues: (bytes: Uint8Array) => real.getRandomValues(bytes) });
    const { id } = newAssertion("json");
    const match = /^assertion-([0-9a-z]+)-([0-9a-z]{10})$/.exec(id);
    expect(match).not.toBeNull();
    expect(Math.abs(parseInt(match![1], 36) - Date.now())).toBeLessThan(60_000);
  });

  it("a change of source keeps id, enabled flag and label and takes the rest from the new source", () => {
    const before: Assertion = { id: "x", enabled: false, source: "json", path: "$.q", operator: "isType", expected: "array", label: "Mine" };
    expect(withSource(before, "header")).toEqual({
      id: "x",
      enabled: false,
      source: "header",
      path: "Content-Type",
      operator: "contains",
      expected: "json",
      label: "Mine",
    });
  });
});

describe("what the editor shows", () => {
  it("labels sources and operators for results and for the editor", () => {
    expect([sourceLabel("json", "result"), sourceLabel("json", "editor")]).toEqual(["JSON", "JSON body"]);
    expect([sourceLabel("duration", "result"), sourceLabel("duration", "editor")]).toEqual(["Response time", "Response time (ms)"]);
    expect([sourceLabel("size", "result"), sourceLabel("size", "editor")]).toEqual(["Response size", "Size (bytes)"]);
    expect([operatorLabel("lessThanOrEqual", "result"), operatorLabel("lessThanOrEqual", "editor")]).toEqual(["is at most", "at most"]);
    expect([operatorLabel("matches", "result"), operatorLabel("matches", "editor")]).toEqual(["matches", "matches regex"]);
    expect([operatorLabel("jsonSchema", "result"), operatorLabel("jsonSchema", "editor")]).toEqual(["matches schema", "matches JSON schema"]);
  });

  it("offers each source's operators, its default first where the editor opens on it", () => {
    expect(OPERATORS_BY_SOURCE.ai).toEqual(["satisfies"]);
    expect(OPERATORS_BY_SOURCE.body).toEqual(["contains", "notContains", "equals", "matches", "exists", "notExists", "jsonSchema"]);
    expect(OPERATORS_BY_SOURCE.json).toHaveLength(13);
    expect(OPERATORS_BY_SOURCE.json).not.toContain("satisfies");
    for (const source of ASSERTION_SOURCES) expect(OPERATORS_BY_SOURCE[source]).toContain(newAssertion(source).operator);
  });

  it("shows the path for header, json and ai, and the expected field unless the operator takes none", () => {
    expect(ASSERTION_SOURCES.filter(showsPath)).toEqual(["header", "json", "ai"]);
    expect(showsExpected("exists")).toBe(false);
    expect(showsExpected("notExists")).toBe(false);
    expect(showsExpected("jsonSchema")).toBe(true);
  });
});
