// @vitest-environment node
// The JSON path grammar and reading: found values (null included), nothing there, unreadable paths.
import { describe, expect, it } from "vitest";
import { readJsonPath, type JsonPathRead } from ".";

const doc = JSON.parse('{"a":{"b":[10,{"c":null}]},"a b":1,"$x":2,"it\'s":3,"k-1":4,"list":[],"text":"héllo","__proto__":5,"":6}');
const found = (value: unknown): JsonPathRead => ({ kind: "found", value });
const missing: JsonPathRead = { kind: "missing" };
const invalid: JsonPathRead = { kind: "invalid" };

describe("readJsonPath", () => {
  it.each<[string, JsonPathRead]>([
    ["", found(doc)],
    ["$", found(doc)],
    ["  $  ", found(doc)],
    ["$.a.b[0]", found(10)],
    ["a.b[0]", found(10)],
    ["a.b[1].c", found(null)],
    ["$.a.b.length", found(2)],
    ["$['a']['b'][1]", found({ c: null })],
    ['$["a b"]', found(1)],
    ["$['a b']", found(1)],
    ["$.$x", found(2)],
    ["$x", found(2)],
    ['["it\'s"]', found(3)],
    ["k-1", found(4)],
    ["$.list.length", found(0)],
    ["$.text.length", found(5)],
    ["$['text']['length']", found(5)],
    ["$.__proto__", found(5)],
    ["$['']", found(6)],
    ["[0]", missing],
    ["$.a.b[2]", missing],
    ["$.a.b.c", missing],
    ["$.a.length", missing],
    ["$.text[0]", missing],
    ["$.nope.deeper", missing],
    ["$.constructor", missing],
    ["$.toString", missing],
    ["a..b", invalid],
    ["$.", invalid],
    ["$.1a", invalid],
    ["$.a b", invalid],
    ["$[-1]", invalid],
    ["$[ 0 ]", invalid],
    ["$['a b\"]", invalid],
    ["$[a]", invalid],
    ["a[0", invalid],
    ["$$", missing],
    ["$.a]", invalid],
  ])("%j", (path, read) => {
    expect(readJsonPath(doc, path)).toEqual(read);
  });

  it("reads from any value, not only objects", () => {
    expect(readJsonPath([["x"]], "[0][0]")).toEqual(found("x"));
    expect(readJsonPath("abc", "length")).toEqual(found(3));
    expect(readJsonPath(7, "$.a")).toEqual(missing);
    expect(readJsonPath(null, "$")).toEqual(found(null));
  });
});
