// The stand-in's collaboration methods: the change log with its actor, cursors, paging and reset;
// WatchChanges streaming new writes and its two switches; presence; comments; share links.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";
import { startStandin } from "./standin.mjs";
import { demoWorkspace } from "./handlers.mjs";

const { ConnectError, createClient } = connect;
let standin;
let quelvar;

function clientWith(token) {
  const transport = connectNode.createConnectTransport({
    baseUrl: standin.apiUrl,
    httpVersion: "1.1",
    interceptors: [(next) => (req) => (req.header.set("authorization", `Bearer ${token}`), next(req))],
  });
  return createClient(services.get("movrane.quelvar.v1.QuelvarService"), transport);
}

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return ConnectError.from(error);
  }
  assert.fail("the call did not fail");
}

const control = (path, body) =>
  fetch(`${standin.origin}/__standin/collaboration/${path}`, { method: "POST", body: JSON.stringify(body) }).then((r) => r.json());
const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const bea = (method, request) => standin.as("Bea", method, request);

before(async () => {
  standin = await startStandin();
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
  quelvar = clientWith("t");
});

async function seedRequest() {
  const { collection } = await quelvar.createCollection({ ...org, name: "Shop" });
  const { request } = await quelvar.saveRequest({ request: { name: "List", collectionId: collection.id, url: "/x" }, client: "web" });
  return { collection, request };
}

describe("change log", () => {
  it("an empty or unknown cursor starts from now with a reset; later writes list with their actor", async () => {
    const { collection, request } = await seedRequest();
    const start = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: "" });
    assert.deepEqual([start.reset, start.changes.length, start.hasMore], [true, 0, false]);
    assert.equal((await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: "not-a-cursor" })).reset, true);

    await bea("SaveRequest", { request: { id: request.id, collectionId: collection.id, name: "Renamed", url: "/x" }, expectedVersion: "1", client: "web" });
    await bea("DeleteRequest", { id: request.id });
    const page = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: start.nextCursor });
    assert.equal(page.reset, false);
    assert.deepEqual(
      page.changes.map((c) => [c.kind, c.objectId, c.collectionId, c.deleted, c.actorId, c.actorName]),
      [
        ["request", request.id, collection.id, false, "user-bea", "Bea"],
        ["request", request.id, collection.id, true, "user-bea", "Bea"],
      ],
    );
    assert.equal(page.changes[0].version, 2n);
    const rest = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: page.nextCursor });
    assert.deepEqual([rest.changes.length, rest.reset, rest.nextCursor], [0, false, page.nextCursor]);
  });

  it("pages with has_more, and another workspace's writes only move the cursor", async () => {
    const start = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: "" });
    await quelvar.createCollection({ organizationId: "org-demo", workspaceId: "elsewhere", name: "Other" });
    for (const name of ["A", "B", "C"]) await quelvar.createCollection({ ...org, name });
    standin.state.changePageSize = 2;
    const first = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: start.nextCursor });
    assert.deepEqual([first.changes.length, first.hasMore], [1, true]);
    const second = await quelvar.listChanges({ workspaceId: demoWorkspace.id, cursor: first.nextCursor });
    assert.deepEqual([second.changes.length, second.hasMore], [2, false]);
  });
});

describe("WatchChanges", () => {
  async function firstMessages(stream, count) {
    const got = [];
    for await (const message of stream) {
      got.push(message);
      if (got.length === count) break;
    }
    return got;
  }

  it("starts with the reset, then streams each new write", async () => {
    const abort = new AbortController();
    const stream = quelvar.watchChanges({ ...org, cursor: "" }, { signal: abort.signal });
    const reading = firstMessages(stream, 2);
    await new Promise((resolve) => setTimeout(resolve, 100));
    await bea("CreateCollection", { ...org, name: "From Bea" });
    const [reset, change] = await reading;
    abort.abort();
    assert.equal(reset.reset, true);
    assert.deepEqual(change.changes.map((c) => [c.kind, c.actorName]), [["collection", "Bea"]]);
    assert.equal(change.hasMore, false);
  });

  it("ends at once, or after a delay, when switched so", async () => {
    await control("stream", { end: "at-once" });
    assert.deepEqual(await firstMessages(quelvar.watchChanges({ ...org, cursor: "" }), 5), []);
    await control("stream", { end: "after", delayMs: 200 });
    const started = Date.now();
    const messages = await firstMessages(quelvar.watchChanges({ ...org, cursor: "" }), 5);
    assert.equal(messages.length, 1);
    assert.ok(Date.now() - started >= 150);
  });

  it("fails as the fault route says", async () => {
    standin.fault("WatchChanges", { code: "Unimplemented", message: "not here" });
    const error = await failure(firstMessages(quelvar.watchChanges({ ...org, cursor: "" }), 1));
    assert.equal(error.code, connect.Code.Unimplemented);
  });
});

describe("presence", () => {
  it("answers the others on the same object, the heartbeat and the caller; left removes the entry", async () => {
    const { request } = await seedRequest();
    await control("presence", { entries: [{ userId: "user-cy", userName: "Cy", objectId: request.id, state: "editing" }, { userId: "user-dee", userName: "Dee", objectId: "other" }] });
    const asBea = await bea("UpdatePresence", { ...org, sessionId: "s-bea", objectKind: "request", objectId: request.id, state: "viewing", client: "web" });
    assert.deepEqual(asBea.others.map((e) => e.userName), ["Cy"]);
    const mine = await quelvar.updatePresence({ ...org, sessionId: "s-a", objectKind: "request", objectId: request.id, state: "editing", client: "desktop" });
    assert.deepEqual(mine.others.map((e) => [e.userName, e.state]).sort(), [["Bea", "viewing"], ["Cy", "editing"]]);
    assert.deepEqual([mine.heartbeatSeconds, mine.userId], [20, "user-demo"]);
    assert.ok(mine.others.every((e) => e.seenAt !== ""));
    await bea("UpdatePresence", { ...org, sessionId: "s-bea", objectKind: "", objectId: "", state: "left", client: "web" });
    const later = await quelvar.updatePresence({ ...org, sessionId: "s-a", objectKind: "request", objectId: request.id, state: "viewing", client: "desktop" });
    assert.deepEqual(later.others.map((e) => e.userName), ["Cy"]);
  });
});

describe("comments", () => {
  it("threads with replies; edits and deletes by the author only; resolving marks the thread", async () => {
    const { request } = await seedRequest();
    const { comment: root } = await quelvar.createRequestComment({ requestId: request.id, parentId: "", body: "Why POST?", requestVersion: 1n });
    const reply = await bea("CreateRequestComment", { requestId: request.id, parentId: root.id, body: "x".repeat(5000), requestVersion: "1" });
    assert.equal(reply.comment.authorName, "Bea");
    assert.equal((await failure(quelvar.createRequestComment({ requestId: request.id, parentId: "", body: "x".repeat(5001), requestVersion: 1n }))).code, connect.Code.InvalidArgument);
    assert.equal((await failure(quelvar.createRequestComment({ requestId: request.id, parentId: "", body: "  ", requestVersion: 1n }))).code, connect.Code.InvalidArgument);
    assert.equal((await failure(quelvar.updateRequestComment({ id: reply.comment.id, body: "mine now" }))).code, connect.Code.PermissionDenied);

    const { comment: edited } = await quelvar.updateRequestComment({ id: root.id, body: "Why PUT?" });
    assert.ok(edited.editedAt !== "");
    await bea("ResolveRequestComment", { id: reply.comment.id, resolved: true });
    let { comments } = await quelvar.listRequestComments({ requestId: request.id });
    assert.deepEqual(comments.map((c) => [c.body.slice(0, 8), c.resolvedByName]), [["Why PUT?", "Bea"], ["xxxxxxxx", ""]]);
    await quelvar.deleteRequestComment({ id: root.id });
    ({ comments } = await quelvar.listRequestComments({ requestId: request.id }));
    assert.deepEqual(comments, []);
  });
});

describe("share links", () => {
  it("hands out the fixed token, or fails as the fault route says", async () => {
    const { request } = await seedRequest();
    await control("share", { token: "tok1" });
    assert.equal((await quelvar.createRequestShareLink({ requestId: request.id })).share.token, "tok1");
    standin.fault("CreateRequestShareLink", { code: "Internal", message: "no links today" });
    assert.equal((await failure(quelvar.createRequestShareLink({ requestId: request.id }))).code, connect.Code.Internal);
  });
});
