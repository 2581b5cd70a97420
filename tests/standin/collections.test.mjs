// The stand-in's collection tree: writes that record their caller, the duplicate collection name,
// folder conflicts, the Trash with its moves and restores, request revisions, and running a
// method as Bea through the control route.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect, connectNode } from "./deps.mjs";
import { messageSchema, services } from "./proto.mjs";
import { beaAccount } from "./collections.mjs";
import { startStandin } from "./standin.mjs";
import { demoWorkspace } from "./handlers.mjs";

const { ConnectError, createClient } = connect;
let standin;

function clientWith(token) {
  const transport = connectNode.createConnectTransport({
    baseUrl: standin.apiUrl,
    httpVersion: "1.1",
    useBinaryFormat: true,
    interceptors: [(next) => (req) => (req.header.set("authorization", `Bearer ${token}`), next(req))],
  });
  return createClient(services.get("movrane.quelvar.v1.QuelvarService"), transport);
}
let quelvar;

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return ConnectError.from(error);
  }
  assert.fail("the call did not fail");
}

before(async () => {
  standin = await startStandin();
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
  quelvar = clientWith("t");
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
async function collectionWithTree() {
  const { collection } = await quelvar.createCollection({ ...org, name: "Shop" });
  const { folder: parent } = await quelvar.createFolder({ organizationId: "org-demo", collectionId: collection.id, name: "Users", sortOrder: 1 });
  const { folder: child } = await quelvar.createFolder({ organizationId: "org-demo", collectionId: collection.id, parentId: parent.id, name: "Admin", sortOrder: 2 });
  const save = async (name, folderId) =>
    (await quelvar.saveRequest({ request: { name, collectionId: collection.id, folderId, url: "/x" }, client: "web" })).request;
  return { collection, parent, child, top: await save("Top", ""), inParent: await save("List", parent.id), inChild: await save("Grant", child.id) };
}

describe("writes", () => {
  it("record the caller: a session's account, or the demo user for a control token", async () => {
    const { collection } = await quelvar.createCollection({ ...org, name: "Mine" });
    assert.deepEqual([collection.version, collection.updatedBy, collection.updatedByName], [1n, "user-demo", "Demo User"]);
    const signIn = createClient(services.get("movrane.identity.v1.IdentityService"), connectNode.createConnectTransport({ baseUrl: standin.apiUrl, httpVersion: "1.1" }));
    const { accessToken } = await signIn.signIn({ email: beaAccount.email, password: beaAccount.password });
    const bea = clientWith(accessToken);
    const { collection: renamed } = await bea.updateCollection({ collection: { ...collection, name: "Ours" }, expectedVersion: 1n });
    assert.deepEqual([renamed.version, renamed.updatedBy, renamed.updatedByName, renamed.name], [2n, "user-bea", "Bea", "Ours"]);
  });

  it("refuse a collection name the organisation already has, in any case", async () => {
    await quelvar.createCollection({ ...org, name: "New collection" });
    const error = await failure(quelvar.createCollection({ ...org, name: "NEW COLLECTION" }));
    assert.match(error.rawMessage, /duplicate key/);
    assert.match(error.rawMessage, /collections_org_name_key/);
    assert.equal(standin.callsTo("CreateCollection").length, 2);
  });

  it("a folder moved to another collection takes its sub-folders and requests along", async () => {
    const { parent, child, inChild } = await collectionWithTree();
    const { collection: other } = await quelvar.createCollection({ ...org, name: "Other" });
    await quelvar.updateFolder({ folder: { ...parent, collectionId: other.id }, expectedVersion: 1n });
    assert.deepEqual((await quelvar.listFolders({ collectionId: other.id })).folders.map((f) => f.id).sort(), [parent.id, child.id].sort());
    assert.equal((await quelvar.getRequest({ id: inChild.id })).request.collectionId, other.id);
  });

  it("refuse a folder update from an older version with the stored folder", async () => {
    const { parent } = await collectionWithTree();
    await quelvar.updateFolder({ folder: { ...parent, name: "People" }, expectedVersion: 1n });
    const error = await failure(quelvar.updateFolder({ folder: { ...parent, name: "Staff" }, expectedVersion: 1n }));
    const stored = error.findDetails(messageSchema("movrane.quelvar.v1.Folder"))[0];
    assert.deepEqual([stored.name, stored.version], ["People", 2n]);
  });
});

describe("trash", () => {
  it("a deleted folder takes its sub-folders; its requests go to the top and come back with it", async () => {
    const { collection, parent, inParent, inChild, top } = await collectionWithTree();
    await quelvar.deleteFolder({ id: parent.id });
    assert.deepEqual((await quelvar.listFolders({ collectionId: collection.id })).folders, []);
    const places = async () => Object.fromEntries((await quelvar.listRequests({ collectionId: collection.id })).requests.map((r) => [r.name, r.folderId]));
    assert.deepEqual(await places(), { Top: "", List: "", Grant: "" });
    const [item] = (await quelvar.listTrash(org)).items;
    assert.deepEqual([item.kind, item.name, item.itemCount, item.collectionName, item.deletedByName], ["folder", "Users", 2, "Shop", "Demo User"]);
    assert.equal(Date.parse(item.expiresAt) - Date.parse(item.deletedAt), 30 * 86_400_000);
    const restored = await quelvar.restoreTrashItem({ id: item.id });
    assert.deepEqual([restored.kind, restored.name, restored.relocated], ["folder", "Users", false]);
    assert.deepEqual(await places(), { Top: "", List: inParent.folderId, Grant: inChild.folderId });
    assert.equal(top.folderId, "");
  });

  it("a request whose folder went meanwhile comes back at the top, relocated", async () => {
    const { parent, inParent } = await collectionWithTree();
    await quelvar.deleteRequest({ id: inParent.id });
    await quelvar.deleteFolder({ id: parent.id });
    const requestItem = (await quelvar.listTrash(org)).items.find((i) => i.kind === "request");
    assert.deepEqual([requestItem.folderId, requestItem.itemCount], [parent.id, 1]);
    const restored = await quelvar.restoreTrashItem({ id: requestItem.id });
    assert.deepEqual([restored.kind, restored.name, restored.relocated], ["request", "List", true]);
    assert.equal((await quelvar.getRequest({ id: inParent.id })).request.folderId, "");
  });

  it("a deleted collection takes everything in it; Delete for good removes the item", async () => {
    const { collection } = await collectionWithTree();
    await quelvar.deleteCollection({ id: collection.id });
    assert.deepEqual((await quelvar.listCollections(org)).collections, []);
    assert.deepEqual((await quelvar.listRequests({ collectionId: collection.id })).requests, []);
    const [item] = (await quelvar.listTrash(org)).items;
    assert.deepEqual([item.kind, item.itemCount], ["collection", 6]);
    await quelvar.restoreTrashItem({ id: item.id });
    assert.equal((await quelvar.listRequests({ collectionId: collection.id })).requests.length, 3);
    await quelvar.deleteCollection({ id: collection.id });
    await quelvar.deleteTrashItem({ id: (await quelvar.listTrash(org)).items[0].id });
    assert.deepEqual((await quelvar.listTrash(org)).items, []);
  });
});

describe("revisions", () => {
  it("list newest first with changed fields, fetch one, and restore it as a new version", async () => {
    const { collection } = await quelvar.createCollection({ ...org, name: "C" });
    let { request } = await quelvar.saveRequest({ request: { name: "R", collectionId: collection.id, url: "/1" }, client: "desktop" });
    ({ request } = await quelvar.saveRequest({ request: { ...request, url: "/2" }, expectedVersion: 1n, client: "web" }));
    ({ request } = await quelvar.saveRequest({ request: { ...request, url: "/3", settingsJson: '{"http":{"timeoutMs":5}}' }, expectedVersion: 2n, client: "web" }));
    const { revisions } = await quelvar.listRequestRevisions({ requestId: request.id, pageSize: 50 });
    assert.deepEqual(revisions.map((r) => [r.version, r.client, r.changedFields, r.actorName]), [
      [3n, "web", ["url", "settings.http"], "Demo User"],
      [2n, "web", ["url"], "Demo User"],
      [1n, "desktop", [], "Demo User"],
    ]);
    assert.deepEqual((await quelvar.listRequestRevisions({ requestId: request.id, pageSize: 1, beforeVersion: 3n })).revisions.map((r) => r.version), [2n]);
    const one = await quelvar.getRequestRevision({ requestId: request.id, version: 1n });
    assert.deepEqual([one.revision.version, one.request.url], [1n, "/1"]);
    const stale = await failure(quelvar.restoreRequestRevision({ requestId: request.id, version: 1n, expectedVersion: 2n }));
    assert.equal(stale.findDetails(messageSchema("movrane.quelvar.v1.Request"))[0].version, 3n);
    const restored = await quelvar.restoreRequestRevision({ requestId: request.id, version: 1n, expectedVersion: 3n, client: "web" });
    assert.deepEqual([restored.request.version, restored.request.url], [4n, "/1"]);
    const [newest] = (await quelvar.listRequestRevisions({ requestId: request.id })).revisions;
    assert.deepEqual([newest.version, newest.restoredFrom], [4n, 1n]);
  });
});

describe("as another user", () => {
  it("POST /__standin/as runs a method as Bea, outside the call log", async () => {
    const { collection } = await quelvar.createCollection({ ...org, name: "C" });
    const { request } = await quelvar.saveRequest({ request: { name: "R", collectionId: collection.id } });
    const before = standin.calls.length;
    const res = await fetch(`${standin.origin}/__standin/as`, {
      method: "POST",
      body: JSON.stringify({ user: "bea@quelvar.example", method: "SaveRequest", request: { request: { id: request.id, collectionId: collection.id, name: "Renamed" }, expectedVersion: "1" } }),
    });
    assert.equal(res.status, 200);
    const answer = await res.json();
    assert.deepEqual([answer.request.name, answer.request.updatedByName, answer.request.version], ["Renamed", "Bea", "2"]);
    assert.equal(standin.calls.length, before);
    const refused = await fetch(`${standin.origin}/__standin/as`, { method: "POST", body: JSON.stringify({ user: "bea", method: "SaveRequest", request: { request: { id: request.id }, expectedVersion: "1" } }) });
    assert.equal(refused.status, 400);
    assert.match((await refused.json()).error, /changed this since you opened it/);
  });

  it("lists environment groups and environments from the fixtures", async () => {
    standin.state.environmentGroups.push({ id: "g", organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "G" });
    standin.state.environments.push({ id: "e1", organizationId: "org-demo", workspaceId: demoWorkspace.id, groupId: "g", name: "Dev" }, { id: "e2", organizationId: "other", name: "X" });
    assert.deepEqual((await quelvar.listEnvironmentGroups(org)).groups.map((g) => g.name), ["G"]);
    assert.deepEqual((await quelvar.listEnvironments({ ...org, groupId: "" })).environments.map((e) => e.name), ["Dev"]);
  });
});
