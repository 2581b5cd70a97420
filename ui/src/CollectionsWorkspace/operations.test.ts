// The workspace's server actions against the real stand-in: unique names and the one duplicate
// retry, saving with the three-way merge (Bea editing through the stand-in's control route), the
// retry limit, a conflict without a record, moves, collection updates and the server workspace.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { applyDraftPatch, draftFromRequest, newDraft, readRequestSettings } from "../requests/model";
import { setSession, signOut } from "../server/auth/store";
import { createServerTransport } from "../server/transport";
import { setClientTransport } from "../server/clients";
import { reloadShellStore, useShellStore } from "../shell/store";
import { sessionRecord } from "../test/session";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../test/standin";
import { cachedTree, queryKeys } from "./data";
import {
  type Context,
  createCollection,
  createFolder,
  ensureServerWorkspace,
  performMove,
  renameItem,
  saveRequest,
  saveResolved,
} from "./operations";
import { enterWorkspace, markLoaded, putDraft, resetCollectionsStore, setBase, setTarget, useCollectionsStore } from "./store";
import { movePlan, treeIndex } from "./tree";
import { quelvarClient } from "../server/clients";

let standin: StandinChild;
let client: QueryClient;
let context: Context;
/** Runs before each SaveRequest the page sends. */
let beforeSave: (() => Promise<void>) | null = null;

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  localStorage.clear();
  reloadShellStore();
  resetCollectionsStore();
  setSession(sessionRecord({ organizationId: "org-demo", permissions: ["*"] }));
  beforeSave = null;
  const wrapped: typeof fetch = async (input, init) => {
    if (String(input).endsWith("/SaveRequest") && beforeSave) await beforeSave();
    return fetch(input, init);
  };
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false, fetch: wrapped }));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  context = { client, organizationId: "org-demo", workspaceId: seededWorkspaceId };
  enterWorkspace("org-demo", seededWorkspaceId);
  markLoaded({});
});
afterEach(() => {
  setClientTransport(undefined);
  signOut();
});

async function asBea(method: string, request: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${standin.origin}/__standin/as`, { method: "POST", body: JSON.stringify({ user: "bea@quelvar.example", method, request }) });
  const body = await res.json();
  if (!res.ok) throw new Error(body.error);
  return body;
}

/** Loads the tree into the cache as the view does. */
async function loadTree(): Promise<void> {
  const { collections } = await quelvarClient().listCollections({ organizationId: "org-demo", workspaceId: seededWorkspaceId });
  client.setQueryData(queryKeys.collections("org-demo", seededWorkspaceId), collections);
  for (const c of collections) {
    client.setQueryData(queryKeys.folders(c.id), (await quelvarClient().listFolders({ collectionId: c.id })).folders);
    client.setQueryData(queryKeys.requests(c.id), (await quelvarClient().listRequests({ collectionId: c.id })).requests);
  }
}

const saves = async () => (await standin.calls()).filter((c) => c.path.endsWith("/SaveRequest")).map((c) => c.request as Record<string, unknown>);
const status = () => useCollectionsStore.getState().status.text;

/** A stored request opened in a tab: its draft and base. */
async function storedRequest(name = "Get user", url = "/users/1") {
  const { collection } = await quelvarClient().createCollection({ organizationId: "org-demo", workspaceId: seededWorkspaceId, name: "Shop" });
  const { request } = await quelvarClient().saveRequest({ request: { name, url, collectionId: collection!.id, protocol: 1, method: "GET", settingsJson: "{}" } });
  await loadTree();
  putDraft(draftFromRequest(request!), false);
  setBase(request!.id, request!);
  return { collection: collection!, request: request! };
}

describe("creating collections", () => {
  it("three creates with an empty name give New collection, 2 and 3", async () => {
    for (let i = 0; i < 3; i += 1) {
      await createCollection(context, "  ");
      expect(status()).toBe("Collection created.");
      await loadTree();
    }
    expect(cachedTree(client, "org-demo", seededWorkspaceId).collections.map((c) => c.name)).toEqual(["New collection", "New collection 2", "New collection 3"]);
  });

  it("retries once with the time when the server refuses the name as a duplicate, and only then", async () => {
    await asBea("CreateCollection", { organizationId: "org-demo", workspaceId: seededWorkspaceId, name: "New collection" });
    await createCollection(context, "");
    const names = (await standin.calls()).filter((c) => c.path.endsWith("/CreateCollection")).map((c) => (c.request as { name: string }).name);
    expect(names.length).toBe(2);
    expect(names[0]).toBe("New collection");
    expect(names[1]).toMatch(/^New collection \d{13}$/);
    expect(status()).toBe("Collection created.");

    await standin.reset();
    await standin.addToken("tok");
    await standin.fault("CreateCollection", { code: "Unavailable", message: "duplicate key somewhere else" });
    await createCollection(context, "Other");
    expect((await standin.calls()).filter((c) => c.path.endsWith("/CreateCollection")).length).toBe(1);
    expect(status()).toBe("duplicate key somewhere else");
  });

  it("creates a folder with the next sort order", async () => {
    const { collection } = await storedRequest();
    await createFolder(context, collection.id, "");
    await loadTree();
    await createFolder(context, collection.id, "");
    const created = (await standin.calls()).filter((c) => c.path.endsWith("/CreateFolder")).map((c) => c.request as Record<string, unknown>);
    expect(created.map((r) => [r.name, r.sortOrder ?? 0, r.collectionId])).toEqual([
      ["New folder", 1, collection.id],
      ["New folder", 2, collection.id],
    ]);
    expect(status()).toBe("Folder created.");
  });
});

describe("saving a request", () => {
  it("a new draft is saved with version 0 and the web client, and becomes the stored record", async () => {
    const { collection } = await storedRequest();
    const draft = { ...newDraft("HTTP"), name: "List", url: "/list" };
    putDraft(draft, true);
    setTarget(draft.id, { collectionId: collection.id, folderId: "" });
    useCollectionsStore.setState({ openTabs: [draft.id], activeRequestId: draft.id });
    expect(await saveRequest(context, draft.id)).toBe(true);
    const [sent] = (await saves()).slice(-1);
    expect([sent.expectedVersion ?? "0", sent.client, (sent.request as Record<string, unknown>).collectionId, (sent.request as Record<string, unknown>).protocol]).toEqual(["0", "web", collection.id, "REQUEST_PROTOCOL_HTTP"]);
    const state = useCollectionsStore.getState();
    const id = state.openTabs[0];
    expect([id.startsWith("draft:"), state.dirty[id], state.bases[id].version, status()]).toEqual([false, undefined, 1n, "Request saved."]);
  });

  it("merges Bea's rename with my URL change and says whose changes came in", async () => {
    const { request } = await storedRequest();
    await asBea("SaveRequest", { request: { ...jsonOf(request), name: "Fetch user" }, expectedVersion: "1" });
    putDraft({ ...draftFromRequest(request), url: "/users/2" }, true);
    expect(await saveRequest(context, request.id)).toBe(true);
    expect(status()).toBe("Merged with Bea's changes (Name).");
    expect((await saves()).slice(-2).map((s) => s.expectedVersion)).toEqual(["1", "2"]);
    const { request: stored } = await quelvarClient().getRequest({ id: request.id });
    expect([stored!.name, stored!.url, stored!.version]).toEqual(["Fetch user", "/users/2", 3n]);
  });

  it("stops on the same field changed by both; a chosen side is sent against Bea's version", async () => {
    const { request } = await storedRequest();
    await asBea("SaveRequest", { request: { ...jsonOf(request), url: "/bea" }, expectedVersion: "1" });
    putDraft({ ...draftFromRequest(request), url: "/mine" }, true);
    expect(await saveRequest(context, request.id)).toBe(false);
    expect(status()).toBe("Bea changed this request at the same time.");
    const pending = useCollectionsStore.getState().conflicts[request.id];
    expect([pending.conflicts.map((c) => c.key), useCollectionsStore.getState().conflictDialogFor]).toEqual([['request:R:["url"]'.replace("R", request.id)], request.id]);
    expect(await saveResolved(context, request.id, { resolutions: { [pending.conflicts[0].key]: "ours" } })).toBe(true);
    const last = (await saves()).slice(-1)[0];
    expect([last.expectedVersion, (last.request as { url: string }).url]).toEqual(["2", "/mine"]);
    expect(useCollectionsStore.getState().conflicts[request.id]).toBeUndefined();
  });

  it("gives up after two merged retries", async () => {
    const { request } = await storedRequest();
    let version = 1;
    beforeSave = async () => {
      const answer = await asBea("SaveRequest", { request: { ...jsonOf(request), name: `Bea ${version}` }, expectedVersion: String(version) });
      version = Number((answer.request as { version: string }).version);
    };
    putDraft({ ...draftFromRequest(request), url: "/mine" }, true);
    expect(await saveRequest(context, request.id)).toBe(false);
    expect((await saves()).length).toBe(4);
    expect(useCollectionsStore.getState().issues.map((i) => i.title)).toEqual(["Save request failed"]);
    expect(useCollectionsStore.getState().dirty[request.id]).toBe(true);
  });

  it("a request stored with settings \"[]\" opens with the defaults and saves them", async () => {
    const { collection } = await storedRequest();
    const { request } = await quelvarClient().saveRequest({ request: { name: "Odd", collectionId: collection.id, protocol: 1, settingsJson: "[]" } });
    putDraft(applyDraftPatch(draftFromRequest(request!), { url: "/odd" }), true);
    setBase(request!.id, request!);
    expect(await saveRequest(context, request!.id)).toBe(true);
    const sent = JSON.parse(((await saves()).slice(-1)[0].request as { settingsJson: string }).settingsJson);
    expect([Array.isArray(sent), typeof sent.http, sent.http.timeoutMs]).toEqual([false, "object", readRequestSettings("").http.timeoutMs]);
  });

  it("a conflict error without the stored record is a failed save, not a merge", async () => {
    const { request } = await storedRequest();
    await standin.fault("SaveRequest", { code: "FailedPrecondition", message: "stale", detail: { msg: "stale", code: "2.1.4", grpcStatus: "FAILED_PRECONDITION" } });
    putDraft({ ...draftFromRequest(request), url: "/mine" }, true);
    expect(await saveRequest(context, request.id)).toBe(false);
    expect([(await saves()).length, status(), useCollectionsStore.getState().conflicts[request.id]]).toEqual([2, "stale", undefined]);
  });
});

describe("moving and updating", () => {
  it("a request dragged to another collection is saved there against its old version", async () => {
    const { request } = await storedRequest();
    const { collection: other } = await quelvarClient().createCollection({ organizationId: "org-demo", workspaceId: seededWorkspaceId, name: "Other" });
    await loadTree();
    const index = treeIndex(cachedTree(client, "org-demo", seededWorkspaceId));
    await performMove(context, movePlan({ kind: "request", id: request.id }, { kind: "collection", id: other!.id }, index));
    const last = (await saves()).slice(-1)[0];
    expect([last.expectedVersion, (last.request as { collectionId: string }).collectionId, status()]).toEqual(["1", other!.id, "Request moved."]);
    // Refusals send nothing.
    const before = (await standin.calls()).length;
    await performMove(context, movePlan({ kind: "request", id: request.id }, { kind: "collection", id: request.collectionId }, index));
    expect(status()).toBe("Request is already in this location.");
    await performMove(context, movePlan({ kind: "request", id: request.id }, null, index));
    expect(status()).toBe("Drop requests or folders onto a folder or collection.");
    expect((await standin.calls()).length).toBe(before);
  });

  it("a folder dragged into another folder is updated against the version it was loaded at", async () => {
    const { collection } = await storedRequest();
    const { folder: a } = await quelvarClient().createFolder({ organizationId: "org-demo", collectionId: collection.id, name: "A" });
    const { folder: b } = await quelvarClient().createFolder({ organizationId: "org-demo", collectionId: collection.id, name: "B" });
    await loadTree();
    const index = treeIndex(cachedTree(client, "org-demo", seededWorkspaceId));
    await performMove(context, movePlan({ kind: "folder", id: b!.id }, { kind: "folder", id: a!.id }, index));
    const [update] = (await standin.calls()).filter((c) => c.path.endsWith("/UpdateFolder")).map((c) => c.request as { folder: { parentId: string }; expectedVersion: string });
    expect([update.folder.parentId, update.expectedVersion, status()]).toEqual([a!.id, "1", "Folder moved."]);
  });

  it("a rename of a collection that Bea changed meanwhile is merged, or refused when both renamed", async () => {
    const { collection } = await storedRequest();
    await asBea("UpdateCollection", { collection: { ...jsonOf(collection), description: "Bea's" }, expectedVersion: "1" });
    await renameItem(context, { kind: "collection", id: collection.id }, " Store ");
    expect(status()).toBe("Collection updated.");
    const { collections } = await quelvarClient().listCollections({ organizationId: "org-demo", workspaceId: seededWorkspaceId });
    expect([collections[0].name, collections[0].description]).toEqual(["Store", "Bea's"]);

    await loadTree();
    await asBea("UpdateCollection", { collection: { ...jsonOf(collections[0]), name: "Bea's store" }, expectedVersion: String(collections[0].version) });
    await renameItem(context, { kind: "collection", id: collection.id }, "Mine");
    expect(status()).toBe("Bea changed this collection at the same time (Name). It now shows their version; make your change again.");
    const calls = (await standin.calls()).filter((c) => c.path.endsWith("/UpdateCollection"));
    await renameItem(context, { kind: "collection", id: collection.id }, "   ");
    expect((await standin.calls()).filter((c) => c.path.endsWith("/UpdateCollection")).length).toBe(calls.length);
  });
});

describe("the server workspace", () => {
  it("is created first for a local workspace, and the state moves to its id", async () => {
    useShellStore.getState().createWorkspace("Team", "");
    const local = useShellStore.getState().workspaces.find((w) => w.name === "Team")!;
    enterWorkspace("org-demo", local.id);
    useCollectionsStore.setState({ openTabs: ["r1"] });
    const id = await ensureServerWorkspace({ ...context, workspaceId: local.id });
    expect(id).not.toBeNull();
    expect(useShellStore.getState().activeWorkspaceId).toBe(id);
    enterWorkspace("org-demo", id!);
    expect(useCollectionsStore.getState().openTabs).toEqual(["r1"]);
    expect((await standin.calls()).filter((c) => c.path.endsWith("/CreateWorkspace")).map((c) => (c.request as { name: string }).name)).toEqual(["Team"]);
    expect(await ensureServerWorkspace({ ...context, organizationId: "", workspaceId: "workspace:x" })).toBeNull();
    expect(useCollectionsStore.getState().issues.at(-1)?.detail).toBe("Organization id is required.");
  });
});

function jsonOf(record: object): Record<string, unknown> {
  return JSON.parse(JSON.stringify(record, (key, value) => (key === "$typeName" ? undefined : typeof value === "bigint" ? String(value) : value)));
}
