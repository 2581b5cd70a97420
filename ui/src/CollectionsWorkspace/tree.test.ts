// The tree over a small fixture: order and counts, search and filters, and every outcome of the
// drag-and-drop plan.
import { describe, expect, it } from "vitest";
import { collection, folder, request, treeData } from "./fixtures/records";
import { type CollectionNode, type FolderNode, type TreeFilter, buildTree, movePlan, requestsUnder, shownFromRequest, treeIndex, visibleTree } from "./tree";

// Shop: Users (Admin (grant)), list users, orders; Chat: socket; loose request in a lost folder.
const data = treeData(
  [collection("shop", "Shop"), collection("chat", "Chat")],
  [folder("users", "shop", "", { name: "Users" }), folder("admin", "shop", "users", { name: "Admin" }), folder("lone", "shop", "gone", { name: "Lone" })],
  [
    request("orders", "shop", "", { name: "Orders", method: "POST", url: "https://shop.example/orders" }),
    request("list", "shop", "users", { name: "List users", url: "https://shop.example/users" }),
    request("grant", "shop", "admin", { name: "Grant role", method: "PUT" }),
    request("lost", "shop", "nowhere", { name: "Lost" }),
    request("socket", "chat", "", { name: "Live", protocol: 4, method: "" }),
  ],
);

function outline(nodes: Array<CollectionNode | FolderNode>): unknown[] {
  return nodes.map((node) => {
    const name = node.kind === "collection" ? node.collection.name : node.folder.name;
    return [name, node.count, outline(node.folders), node.requests.map((r) => r.name)];
  });
}

describe("buildTree", () => {
  it("lists folders before requests in server order, counts every request inside, and puts lost ones at the top", () => {
    expect(outline(buildTree(data))).toEqual([
      ["Shop", 4, [["Users", 2, [["Admin", 1, [], ["Grant role"]]], ["List users"]], ["Lone", 0, [], []]], ["Orders", "Lost"]],
      ["Chat", 1, [], ["Live"]],
    ]);
  });
});

describe("requestsUnder", () => {
  const tree = buildTree(data);
  it.each([
    ["collection", "shop", ["Grant role", "List users", "Orders", "Lost"]],
    ["folder", "users", ["Grant role", "List users"]],
    ["folder", "admin", ["Grant role"]],
    ["folder", "lone", []],
    ["request", "orders", ["Orders"]],
    ["collection", "missing", []],
  ] as const)("a %s %s holds %j in tree order", (kind, id, names) => {
    expect(requestsUnder(tree, { kind, id }).map((r) => r.name)).toEqual(names);
  });
});

describe("visibleTree", () => {
  const tree = buildTree(data);
  const view = (search: string, filter: TreeFilter = "all", dirty: string[] = []) =>
    outline(visibleTree(tree, { search, filter, dirty: new Set(dirty), shown: shownFromRequest }));
  const rows: Array<[string, () => unknown, unknown]> = [
    ["by method", () => view("put"), [["Shop", 4, [["Users", 2, [["Admin", 1, [], ["Grant role"]]], []]], []]]],
    ["by URL, in any case", () => view("SHOP.EXAMPLE/ORD"), [["Shop", 4, [], ["Orders"]]]],
    ["by protocol label", () => view("websocket"), [["Chat", 1, [], ["Live"]]]],
    ["an ancestor folder's name shows what is inside", () => view("users"), [["Shop", 4, [["Users", 2, [["Admin", 1, [], ["Grant role"]]], ["List users"]]], []]]],
    ["a collection's name shows all of it", () => view("chat"), [["Chat", 1, [], ["Live"]]]],
    ["a folder whose name matches, with nothing inside", () => view("lone"), [["Shop", 4, [["Lone", 0, [], []]], []]]],
    ["nothing", () => view("zzz"), []],
    ["http only", () => view("", "http").flatMap((c) => (c as unknown[])[3]), ["Orders", "Lost"]],
    ["realtime only", () => view("", "realtime")[1], ["Chat", 1, [], ["Live"]]],
    ["unsaved only, with a search", () => view("shop", "dirty", ["orders"]), [["Shop", 4, [], ["Orders"]]]],
  ];
  it.each(rows)("%s", (_name, shown, expected) => {
    expect(shown()).toEqual(expected);
  });

  it("searches the unsaved draft's name, not the stored one", () => {
    const shown = (r: Parameters<typeof shownFromRequest>[0]) => (r.name === "Orders" ? { ...shownFromRequest(r), name: "Checkout" } : shownFromRequest(r));
    expect(outline(visibleTree(tree, { search: "checkout", filter: "all", dirty: new Set(), shown }))).toEqual([["Shop", 4, [], ["Orders"]]]);
  });
});

describe("movePlan", () => {
  const index = treeIndex(data);
  const rows: Array<[string, Parameters<typeof movePlan>[0], Parameters<typeof movePlan>[1], unknown]> = [
    ["no item", null, { kind: "collection", id: "shop" }, { refusal: "Drag a request or folder onto a folder or collection." }],
    ["let go outside a target", { kind: "request", id: "list" }, null, { refusal: "Drop requests or folders onto a folder or collection." }],
    ["a request not in the tree", { kind: "request", id: "missing" }, { kind: "collection", id: "shop" }, { refusal: "Request was not found in the current tree." }],
    ["a request onto its own folder", { kind: "request", id: "list" }, { kind: "folder", id: "users" }, { refusal: "Request is already in this location." }],
    ["a folder onto itself", { kind: "folder", id: "users" }, { kind: "folder", id: "users" }, { refusal: "Cannot move a folder into itself." }],
    ["a folder onto its own subfolder", { kind: "folder", id: "users" }, { kind: "folder", id: "admin" }, { refusal: "Cannot move a folder into itself." }],
    ["a folder onto its own parent", { kind: "folder", id: "admin" }, { kind: "folder", id: "users" }, { refusal: "Folder is already in this location." }],
  ];
  it.each(rows)("%s", (_name, item, target, plan) => {
    expect(movePlan(item, target, index)).toEqual(plan);
  });

  it("moves a request to another collection's top, and a folder into another folder", () => {
    expect(movePlan({ kind: "request", id: "list" }, { kind: "collection", id: "chat" }, index)).toMatchObject({ kind: "request", collectionId: "chat", folderId: "" });
    expect(movePlan({ kind: "folder", id: "admin" }, { kind: "collection", id: "shop" }, index)).toMatchObject({ kind: "folder", collectionId: "shop", parentId: "" });
    expect(movePlan({ kind: "folder", id: "lone" }, { kind: "folder", id: "admin" }, index)).toMatchObject({ kind: "folder", collectionId: "shop", parentId: "admin" });
  });
});
