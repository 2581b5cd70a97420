// Unique collection names and the one refusal worth a second try.
import { describe, expect, it } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { isDuplicateNameError, uniqueName } from "./names";

describe("uniqueName", () => {
  const upTo = (n: number) => ["New collection", ...Array.from({ length: n - 1 }, (_, i) => `New collection ${i + 2}`)];
  const rows: Array<[string, string, string[], string]> = [
    ["free", "Users", ["Orders"], "Users"],
    ["taken in another case", "users", ["USERS"], "users 2"],
    ["the next free number", "New collection", ["new collection", "New Collection 2"], "New collection 3"],
    ["a gap is used", "A", ["A", "A 3"], "A 2"],
    ["999 is still a number", "New collection", upTo(998), "New collection 999"],
    ["beyond 999 the time", "New collection", upTo(999), "New collection 1700000000000"],
  ];
  it.each(rows)("%s", (_name, name, taken, expected) => {
    expect(uniqueName(name, taken, 1_700_000_000_000)).toBe(expected);
  });
});

describe("isDuplicateNameError", () => {
  it.each([
    [new ConnectError('duplicate key value violates unique constraint "collections_org_name_key"', Code.AlreadyExists), true],
    [new ConnectError("duplicate key value violates another constraint", Code.AlreadyExists), false],
    [new ConnectError("collections_org_name_key", Code.Internal), false],
    [new Error("network down"), false],
  ])("%s", (error, duplicate) => {
    expect(isDuplicateNameError(error)).toBe(duplicate);
  });
});
