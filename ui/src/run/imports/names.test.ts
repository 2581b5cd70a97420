// The name of a newly imported collection beside the workspace's others.
import { describe, expect, it } from "vitest";
import { uniqueCollectionName } from "./names";

describe("uniqueCollectionName", () => {
  it.each([
    ["a free name, trimmed", "  Orders ", ["Users"], "Orders"],
    ["taken in another case", "Orders", ["orders", "Orders (2)"], "Orders (3)"],
    ["the first free number", "Orders", ["Orders", "orders (3)"], "Orders (2)"],
    ["a blank name", "  ", [], "Imported collection"],
    ["a blank name that is taken", "", ["Imported Collection"], "Imported collection (2)"],
  ])("%s", (_, name, existing, expected) => {
    expect(uniqueCollectionName(name, existing)).toBe(expected);
  });
});
