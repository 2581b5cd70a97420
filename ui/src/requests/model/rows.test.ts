import { describe, expect, it } from "vitest";
import {
  applyParamsToUrl,
  bulkTextToRows,
  ensureOneRow,
  newRow,
  queryOf,
  readRows,
  rowsFromQuery,
  rowsToBulkText,
  rowsWithContent,
  urlWithParams,
  type KeyValueRow,
} from "./rows";

function row(key: string, value = "", extra: Partial<KeyValueRow> = {}): KeyValueRow {
  return { id: `id-${key}`, key, value, description: "", enabled: true, ...extra };
}

const pairs = (rows: KeyValueRow[]) => rows.map((r) => [r.key, r.value, r.enabled]);

describe("rows", () => {
  it("makes new rows and keeps one row in a table", () => {
    const made = newRow("Accept", false);
    expect(made).toMatchObject({ key: "Accept", value: "", description: "", enabled: false });
    expect(made.id).toMatch(/^row:[0-9a-f-]{36}$/);
    expect(newRow().enabled).toBe(true);
    expect(ensureOneRow([], false)).toMatchObject([{ key: "", enabled: false }]);
    const one = [row("a")];
    expect(ensureOneRow(one)).toEqual(one);
    expect(rowsWithContent([row(""), row(" ", " "), row("", "", { description: "d" }), row("k")]).length).toBe(2);
  });

  it("reads stored rows, dropping non-objects and defaulting wrong types", () => {
    const rows = readRows([
      { id: "keep", key: "A", value: "1", description: "d", enabled: false },
      "text",
      null,
      { key: 5, value: ["x"], enabled: "no" },
    ]);
    expect(rows[0]).toEqual({ id: "keep", key: "A", value: "1", description: "d", enabled: false });
    expect(rows[1]).toMatchObject({ key: "", value: "", description: "", enabled: true });
    // The position counts entries as stored, dropped ones included.
    expect(rows[1].id).toMatch(/^row-3-row:/);
    expect(readRows({ not: "a list" })).toEqual([]);
  });

  it("gives a row stored without an id at position 2 an id beginning row-2-row:", () => {
    const rows = readRows([{ id: "a" }, { id: "b" }, { key: "X" }]);
    expect(rows[2].id.startsWith("row-2-row:")).toBe(true);
  });
});

describe("bulk text", () => {
  it("round-trips an enabled and a disabled row", () => {
    const rows = bulkTextToRows("Accept: text/html\n// X-Debug");
    expect(pairs(rows)).toEqual([
      ["Accept", "text/html", true],
      ["X-Debug", "", false],
    ]);
    expect(rowsToBulkText(rows)).toBe("Accept: text/html\n// X-Debug");
  });

  it.each([
    ["CRLF and blank lines", "A: 1\r\n\r\n  B:2  \r\n", [["A", "1", true], ["B", "2", true]]],
    ["value keeps later colons", "Host: a:80", [["Host", "a:80", true]]],
    ["no colon is a key alone", "Flag", [["Flag", "", true]]],
    ["blank key skipped", ": v\n  :\nK: v", [["K", "v", true]]],
    ["bare // skipped", "//\n//   \n// K: v", [["K", "v", false]]],
    ["disabled without blank", "//K:v", [["K", "v", false]]],
  ])("reads %s", (_, text, expected) => {
    expect(pairs(bulkTextToRows(text))).toEqual(expected);
  });

  it("writes the value part only when the value or description is set", () => {
    const rows = [row("A", "1"), row("B", "", { description: "why" }), row("C"), row(""), row("D", "x", { enabled: false })];
    expect(rowsToBulkText(rows)).toBe("A: 1\nB: \nC\n// D: x");
  });

  it("keeps identifiers and descriptions of matching old rows", () => {
    const old = [row("A", "1", { id: "a1", description: "first" }), row("B", "", { id: "b" }), row("A", "2", { id: "a2" })];
    // Same position and key first; else the first untaken row with the key.
    const rows = bulkTextToRows("A: 9\nA: 8\nB: 7\nC: 6", old);
    expect(rows.map((r) => r.id).slice(0, 3)).toEqual(["a1", "a2", "b"]);
    expect(rows[0].description).toBe("first");
    expect(rows[3].id).toMatch(/^row:/);
    expect(rows[3].description).toBe("");
  });
});

describe("URL and params", () => {
  it.each([
    ["http://h/p?a=1&b=2#f", "a=1&b=2"],
    ["http://h/p?a=1", "a=1"],
    ["http://h/p", ""],
    ["http://h/p?", ""],
    ["http://h/p?a#x?y", "a"],
  ])("query of %s is %j", (url, query) => {
    expect(queryOf(url)).toBe(query);
  });

  it("reads rows from the URL, decoding plus and escapes", () => {
    const rows = rowsFromQuery("{{baseUrl}}/p?a=1&b=x+y#top");
    expect(pairs(rows)).toEqual([
      ["a", "1", true],
      ["b", "x y", true],
    ]);
    expect(pairs(rowsFromQuery("u?&&k&e=%E2%82%AC&bad=%E0%A4%A&%zz=1"))).toEqual([
      ["k", "", true],
      ["e", "€", true],
      ["bad", "%E0%A4%A", true],
      ["%zz", "1", true],
    ]);
  });

  it("keeps id, description and enabled flag of matched old rows", () => {
    const old = [row("a", "0", { id: "A", description: "d", enabled: false }), row("b", "", { id: "B" })];
    const rows = rowsFromQuery("x?b=1&a=2&c=3", old);
    expect(rows.map((r) => [r.id, r.enabled])).toEqual([
      ["B", true],
      ["A", false],
      [rows[2].id, true],
    ]);
    expect(rows[1].description).toBe("d");
  });

  it("writes active rows into the URL, keeping references and the fragment", () => {
    const rows = [row("a", "1"), row("b", "x y"), row("c", "{{v}}")];
    expect(urlWithParams("{{baseUrl}}/p?a=1&b=x+y#top", rows)).toBe("{{baseUrl}}/p?a=1&b=x%20y&c={{v}}#top");
    expect(
      urlWithParams("http://h/p?old=1", [
        row(" k ", "a&b={{ x }}=c"),
        row("off", "1", { enabled: false }),
        row("", "no key"),
        row("ü", "€"),
      ]),
    ).toBe("http://h/p?k=a%26b%3D{{ x }}%3Dc&%C3%BC=%E2%82%AC");
    expect(urlWithParams("http://h/p?old=1#", [])).toBe("http://h/p");
  });

  it("leaves the URL alone when no row is active", () => {
    expect(applyParamsToUrl("http://h/p?a=1", [row("a", "1", { enabled: false }), row("", "x")])).toBe("http://h/p?a=1");
    expect(applyParamsToUrl("http://h/p?a=1", [row("z", "2")])).toBe("http://h/p?z=2");
  });
});
