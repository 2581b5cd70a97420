// Unsaved drafts across sessions: typed secrets never stored, which drafts are written, reading a
// damaged list, the restore plan onto the loaded tree and the store's restore with its message.
import { create, toJson } from "@bufbuild/protobuf";
import { beforeEach, describe, expect, it } from "vitest";
import { CollectionSchema, FolderSchema, RequestSchema, type Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { draftFromRequest, newDraft } from "../requests/model";
import { enterWorkspace, markLoaded, putDraft, resetCollectionsStore, restoreUnsaved, setBase, setTarget, openTab, useCollectionsStore } from "./store";
import type { TreeData } from "./tree";
import { runBeforeRestart } from "../updates/restart";
import { entriesOf, readUnsaved, restorePlan, unsavedKey, withoutTypedSecrets, type StoredDraft } from "./unsaved";

const settings = (bearerToken: string, extra: Record<string, unknown> = {}) => JSON.stringify({ http: { auth: { bearerToken, ...extra } } });
const bearerOf = (text: string) => (JSON.parse(text) as { http: { auth: { bearerToken: string } } }).http.auth.bearerToken;

describe("typed secrets", () => {
  it.each([
    ["a new draft's typed token", settings("abc123"), null, "", true],
    ["a token typed over the stored one", settings("abc123"), settings("stored-1"), "stored-1", true],
    ["the stored token itself", settings("stored-1"), settings("stored-1"), "stored-1", false],
    ["a variable reference", settings("{{token}}"), null, "{{token}}", false],
    ["a blank token", settings(""), settings("stored-1"), "", false],
  ])("%s", (_name, typed, base, kept, leftOut) => {
    const result = withoutTypedSecrets(typed, base);
    expect([bearerOf(result.settingsJson), result.leftOut]).toEqual([kept, leftOut]);
  });

  it("every credential field counts, other fields stay; unreadable settings stay as they are", () => {
    const typed = JSON.stringify({ http: { auth: { basicPassword: "pw", basicUsername: "ann", oauth2: { clientSecret: "cs", clientId: "id" } } }, mqtt: { password: "mq" } });
    const result = JSON.parse(withoutTypedSecrets(typed, null).settingsJson);
    expect(result).toEqual({ http: { auth: { basicPassword: "", basicUsername: "ann", oauth2: { clientSecret: "", clientId: "id" } } }, mqtt: { password: "" } });
    expect(withoutTypedSecrets("{not json", null)).toEqual({ settingsJson: "{not json", leftOut: false });
  });
});

const stored = (id: string, collectionId: string, folderId = "", name = id) =>
  create(RequestSchema, { id, collectionId, folderId, name, url: `https://api.example/${id}`, method: "GET", protocol: 1, settingsJson: settings("stored-1"), version: 3n });

describe("what is written", () => {
  it("dirty drafts of stored requests with their base, open dirty new drafts with their target; nothing else", () => {
    const a = stored("a", "c1");
    const fresh = newDraft("HTTP");
    const closed = newDraft("HTTP");
    const entries = entriesOf(
      {
        drafts: { a: { ...draftFromRequest(a), url: "https://changed" }, b: draftFromRequest(stored("b", "c1")), [fresh.id]: fresh, [closed.id]: closed },
        dirty: { a: true, [fresh.id]: true, [closed.id]: true },
        bases: { a, b: stored("b", "c1") },
        targets: { [fresh.id]: { collectionId: "c1", folderId: "f1" } },
        openTabs: ["a", fresh.id],
      },
      "2026-01-01T00:00:00.000Z",
    );
    expect(entries.map((e) => [e.id, e.draft.url, e.base !== undefined, e.target])).toEqual([
      ["a", "https://changed", true, undefined],
      [fresh.id, fresh.url, false, { collectionId: "c1", folderId: "f1" }],
    ]);
    expect((entries[0].base as { id: string }).id).toBe("a");
  });

  it("keeps the last 50", () => {
    const drafts: Record<string, ReturnType<typeof newDraft>> = {};
    const dirty: Record<string, true> = {};
    const bases: Record<string, Request> = {};
    for (let i = 0; i < 60; i++) {
      const request = stored(`r${i}`, "c1");
      drafts[request.id] = draftFromRequest(request);
      dirty[request.id] = true;
      bases[request.id] = request;
    }
    const entries = entriesOf({ drafts, dirty, bases, targets: {}, openTabs: [] }, "");
    expect([entries.length, entries[0].id, entries[49].id]).toEqual([50, "r10", "r59"]);
  });
});

describe("reading", () => {
  it.each([
    ["not JSON", "{oops", 0],
    ["not a list", '{"id":"a"}', 0],
    ["entries without id or draft", JSON.stringify([{ draft: {} }, { id: "a" }, { id: "b", draft: { name: 1 } }, { id: "c", draft: { ...newDraft("HTTP"), id: undefined } }]), 1],
  ])("%s", (_name, text, count) => {
    localStorage.setItem(unsavedKey("org", "ws"), text);
    expect(readUnsaved("org", "ws")).toHaveLength(count);
  });
});

function treeOf(requests: Request[]): TreeData {
  return {
    collections: [create(CollectionSchema, { id: "c1", name: "Shop" }), create(CollectionSchema, { id: "c2", name: "Other" })],
    folders: new Map([["c1", [create(FolderSchema, { id: "f1", collectionId: "c1" })]], ["c2", []]]),
    requests: new Map([["c1", requests.filter((r) => r.collectionId === "c1")], ["c2", requests.filter((r) => r.collectionId === "c2")]]),
  };
}

const entry = (id: string, base: Request | null, target?: StoredDraft["target"]): StoredDraft => {
  const made = newDraft("HTTP");
  const draft = { name: made.name, protocol: made.protocol, method: made.method, url: `https://typed/${id}`, body: made.body, docsMarkdown: made.docsMarkdown, settingsJson: made.settingsJson };
  return { id, draft, base: base ? toJson(RequestSchema, base) : undefined, target, savedAt: "" };
};

describe("the restore plan", () => {
  it("onto a request that exists; a gone one becomes a new draft in its old place; new drafts keep their target", () => {
    const existing = stored("a", "c1", "f1");
    let n = 0;
    const plan = restorePlan(
      [
        entry("a", existing),
        entry("gone", stored("gone", "c1", "f1")),
        entry("gone-folder", stored("gone-folder", "c1", "f-deleted")),
        entry("gone-collection", stored("gone-collection", "c-deleted")),
        entry("draft:new", null, { collectionId: "c2", folderId: "" }),
      ],
      treeOf([existing]),
      () => `draft:fresh-${++n}`,
    );
    expect(plan.ids).toEqual(["a", "draft:fresh-1", "draft:fresh-2", "draft:fresh-3", "draft:new"]);
    expect(plan.bases.a.version).toBe(3n);
    expect(plan.targets).toEqual({
      "draft:fresh-1": { collectionId: "c1", folderId: "f1" },
      "draft:fresh-2": { collectionId: "c1", folderId: "" },
      "draft:fresh-3": { collectionId: "c1", folderId: "" },
      "draft:new": { collectionId: "c2", folderId: "" },
    });
    expect(plan.newIds).toEqual(["draft:fresh-1", "draft:fresh-2", "draft:fresh-3", "draft:new"]);
    expect(plan.drafts["draft:fresh-1"].url).toBe("https://typed/gone");
  });

  it("with no collection at all nothing can come back", () => {
    const plan = restorePlan([entry("gone", stored("gone", "c1"))], { collections: [], folders: new Map(), requests: new Map() });
    expect(plan.ids).toEqual([]);
  });
});

describe("across a restart of the store", () => {
  beforeEach(() => {
    localStorage.clear();
    resetCollectionsStore();
  });

  it("writes only after the restore, never a typed secret, and brings the drafts back marked unsaved with the message", () => {
    const a = stored("a", "c1");
    enterWorkspace("org", "ws");
    markLoaded({});
    putDraft({ ...draftFromRequest(a), settingsJson: settings("abc123") }, true);
    // Before the restore ran nothing is written: the last session's list is still to be read.
    expect(localStorage.getItem(unsavedKey("org", "ws"))).toBeNull();
    restoreUnsaved(treeOf([a]));
    setBase("a", a);
    openTab("a");
    putDraft({ ...draftFromRequest(a), url: "https://changed", settingsJson: settings("abc123") }, true);
    const text = localStorage.getItem(unsavedKey("org", "ws")) ?? "";
    expect(text).toContain("https://changed");
    expect(text).not.toContain("abc123");

    resetCollectionsStore();
    enterWorkspace("org", "ws");
    markLoaded({});
    restoreUnsaved(treeOf([a]));
    const state = useCollectionsStore.getState();
    expect([state.drafts.a.url, bearerOf(state.drafts.a.settingsJson), state.dirty.a]).toEqual(["https://changed", "stored-1", true]);
    expect(state.status.text).toBe("Restored 1 unsaved request from your last session. Secret values you had typed were not kept: enter them again.");
  });

  it("new drafts come back in open tabs, the last one active; an emptied list is removed", () => {
    enterWorkspace("org", "ws");
    markLoaded({});
    restoreUnsaved(treeOf([]));
    const one = newDraft("HTTP");
    const two = newDraft("GraphQL");
    for (const d of [one, two]) {
      putDraft(d, true);
      setTarget(d.id, { collectionId: "c2", folderId: "" });
      openTab(d.id);
    }
    resetCollectionsStore();
    enterWorkspace("org", "ws");
    markLoaded({});
    restoreUnsaved(treeOf([]));
    const state = useCollectionsStore.getState();
    expect([state.openTabs, state.activeRequestId, state.status.text]).toEqual([[one.id, two.id], two.id, "Restored 2 unsaved requests from your last session."]);
    putDraft(state.drafts[one.id], false);
    putDraft(state.drafts[two.id], false);
    expect(localStorage.getItem(unsavedKey("org", "ws"))).toBeNull();
  });

  it("an update's restart writes the list again at once, and never before the restore", async () => {
    const a = stored("a", "c1");
    enterWorkspace("org", "ws");
    markLoaded({});
    putDraft({ ...draftFromRequest(a), url: "https://early" }, true);
    await runBeforeRestart();
    // The last session's list is still to be read: nothing may replace it.
    expect(localStorage.getItem(unsavedKey("org", "ws"))).toBeNull();
    restoreUnsaved(treeOf([a]));
    setBase("a", a);
    putDraft({ ...draftFromRequest(a), url: "https://latest" }, true);
    // A write that did not take (storage cleared or full meanwhile) is made good before the restart.
    localStorage.clear();
    await runBeforeRestart();
    expect(readUnsaved("org", "ws").map((entry) => entry.draft.url)).toEqual(["https://latest"]);
  });
});
