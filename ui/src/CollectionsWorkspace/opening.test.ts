// What the workspace opens after its first load: the named resource, a shared item, the stored
// view (ids that are gone skipped), else the first collection and its first request.
import { describe, expect, it } from "vitest";
import { collection, folder, request, treeData } from "./fixtures/records";
import { openingFor, sharedItem } from "./opening";
import { type StoredView, emptyView } from "./viewState";

const data = treeData(
  [collection("c1", "Shop"), collection("c2", "Chat")],
  [folder("f1", "c1", "", { name: "Users" }), folder("f2", "c1", "f1", { name: "Admin" })],
  [request("r1", "c1", "f2", { name: "Grant" }), request("r2", "c1", "", { name: "Orders" }), request("g1", "c2", "", { name: "Stream", protocol: 3 })],
);
const view = (change: Partial<StoredView>): StoredView => ({ ...emptyView(), ...change });

describe("openingFor", () => {
  it("restores the active request with its tab and expands its collection and folder chain", () => {
    const { patch } = openingFor(data, view({ activeRequestId: "r1", activeTab: "Headers", openRequestIds: ["gone", "r2", "r1"], openNodeIds: ["gone", "c2"] }), null, null);
    expect(patch).toMatchObject({ activeRequestId: "r1", activeTab: "Headers", selectedCollectionId: "c1", openTabs: ["r2", "r1"] });
    expect(patch.openNodes).toEqual(["c2", "c1", "f1", "f2"]);
    expect(Object.keys(patch.drafts!)).toEqual(["r2", "r1"]);
  });

  it("gives the protocol's first editor tab when the stored one does not exist for it", () => {
    expect(openingFor(data, view({ activeRequestId: "g1", activeTab: "Params" }), null, null).patch.activeTab).toBe("Message");
  });

  it("falls back to the last open tab, then the script scope, then the collection", () => {
    expect(openingFor(data, view({ activeRequestId: "gone", openRequestIds: ["r2"] }), null, null).patch.activeRequestId).toBe("r2");
    expect(openingFor(data, view({ selectedScriptScope: { kind: "folder", id: "f2" }, directoryTab: "Runs" }), null, null).patch).toMatchObject({
      selectedItem: { kind: "folder", id: "f2" },
      selectedCollectionId: "c1",
      directoryTab: "Runs",
      activeRequestId: null,
    });
    expect(openingFor(data, view({ selectedCollectionId: "c2" }), null, null).patch.selectedItem).toEqual({ kind: "collection", id: "c2" });
  });

  it("without anything stored selects the first collection and opens the first request of the tree", () => {
    const { patch } = openingFor(data, emptyView(), null, null);
    // Folders come before requests, so the first request is the one inside Users / Admin.
    expect(patch).toMatchObject({ selectedCollectionId: "c1", activeRequestId: "r1", activeTab: "Params" });
    expect(patch.openNodes).toContain("c1");
  });

  it("opens what the address names, with the address's tab, and keeps the stored tabs", () => {
    const { patch } = openingFor(data, view({ openRequestIds: ["r2"], activeRequestId: "r2" }), { kind: "request", id: "r1", tab: "body" }, null);
    expect(patch).toMatchObject({ activeRequestId: "r1", activeTab: "Body", openTabs: ["r2", "r1"] });
    expect(openingFor(data, emptyView(), { kind: "folder", id: "f1", tab: "" }, null).patch).toMatchObject({ selectedItem: { kind: "folder", id: "f1" }, directoryTab: "Overview" });
  });

  it("says what cannot be found, and what a shared link opened", () => {
    expect(openingFor(data, emptyView(), { kind: "request", id: "missing", tab: "" }, null).patch.notFound).toBe("request");
    const shared = openingFor(data, emptyView(), null, sharedItem("#share?id=f2&type=folder"));
    expect([shared.message, shared.patch.selectedItem]).toEqual(["Opened shared folder Admin.", { kind: "folder", id: "f2" }]);
    expect(openingFor(data, emptyView(), null, sharedItem("#share?id=r2&type=request")).message).toBe("Opened shared request Orders.");
    expect(openingFor(data, emptyView(), null, sharedItem("#share?id=c2&type=collection")).message).toBe("Opened shared collection Chat.");
    expect(sharedItem("#share?id=x&type=environment")).toBeNull();
  });

  it("keeps drafts the workspace already holds", () => {
    const held = { drafts: { r1: { id: "r1", name: "Typed", protocol: "HTTP" as const, method: "GET", url: "", body: "", docsMarkdown: "", settingsJson: "{}" } }, bases: {} };
    const { patch } = openingFor(data, view({ openRequestIds: ["r1"], activeRequestId: "r1" }), null, null, held);
    expect(patch.drafts!.r1.name).toBe("Typed");
  });
});
