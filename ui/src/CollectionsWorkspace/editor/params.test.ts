// The params table after a URL edit: rows read from the query keep their identity, and disabled
// rows the query cannot hold are kept instead of being lost.
import { describe, expect, it } from "vitest";
import { applyParamsToUrl, type KeyValueRow } from "../../requests/model";
import { paramsAfterUrlEdit } from "./params";

const row = (id: string, key: string, value: string, enabled = true, description = ""): KeyValueRow => ({ id, key, value, enabled, description });

describe("params after a URL edit", () => {
  it("reads the query, decoding + and escapes, and keeps the rows' identifiers and descriptions", () => {
    const rows = paramsAfterUrlEdit("{{baseUrl}}/p?a=1&b=x+y#top", [row("r1", "a", "0", true, "first")]);
    expect(rows.map((r) => [r.key, r.value])).toEqual([
      ["a", "1"],
      ["b", "x y"],
    ]);
    expect([rows[0].id, rows[0].description]).toEqual(["r1", "first"]);
  });

  it("keeps a disabled row the URL does not name, after the rows it does", () => {
    const old = [row("r1", "debug", "1", false, "keep me"), row("r2", "a", "1")];
    const rows = paramsAfterUrlEdit("/other?a=2", old);
    expect(rows.map((r) => [r.id, r.key, r.value, r.enabled])).toEqual([
      ["r2", "a", "2", true],
      ["r1", "debug", "1", false],
    ]);
  });

  it("drops enabled rows the URL no longer names, and empty disabled ones", () => {
    expect(paramsAfterUrlEdit("/p", [row("r1", "a", "1"), row("r2", "", "", false)])).toEqual([]);
  });

  it("the rows written back give the URL with the new row, references kept and blanks escaped", () => {
    const rows = paramsAfterUrlEdit("{{baseUrl}}/p?a=1&b=x+y#top", []);
    const url = applyParamsToUrl("{{baseUrl}}/p?a=1&b=x+y#top", [...rows, row("r3", "c", "{{v}}")]);
    expect(url).toBe("{{baseUrl}}/p?a=1&b=x%20y&c={{v}}#top");
  });
});
