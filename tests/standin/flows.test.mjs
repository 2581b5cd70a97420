// The stand-in's flows, saved connections and Gmail sign-in: one store per workspace, new ids and
// times, secrets kept but never answered, the token check, attempts moved through the control route.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";
import { demoWorkspace } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";

const { Code, ConnectError, createClient } = connect;
let standin;
let quelvar;
const ws = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const other = { organizationId: "org-demo", workspaceId: "0f3c9a7e-1b2d-4c5e-8f90-a1b2c3d4e5f6" };
const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

before(async () => {
  standin = await startStandin();
  const transport = connectNode.createConnectTransport({
    baseUrl: standin.apiUrl,
    httpVersion: "1.1",
    useBinaryFormat: true,
    interceptors: [(next) => (req) => (req.header.set("authorization", "Bearer t"), next(req))],
  });
  quelvar = createClient(services.get("movrane.quelvar.v1.QuelvarService"), transport);
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return ConnectError.from(error);
  }
  assert.fail("the call did not fail");
}

describe("flows", () => {
  it("SaveFlow gives an empty id a version-4 UUID and times, keeps ids it is given, and lists per workspace", async () => {
    const { flow } = await quelvar.saveFlow({ ...ws, flow: { name: "Orders", nodes: [{ id: "start", kind: "trigger", positionX: 80, positionY: 200 }] } });
    assert.match(flow.id, uuidV4);
    assert.ok(flow.createdAt !== "" && flow.updatedAt !== "");
    assert.deepEqual([flow.organizationId, flow.workspaceId], [ws.organizationId, ws.workspaceId]);
    const { flow: again } = await quelvar.saveFlow({ ...ws, flow: { ...flow, name: "Orders v2" } });
    assert.equal(again.id, flow.id);
    assert.equal(again.createdAt, flow.createdAt);
    const listed = (await quelvar.listFlows(ws)).flows;
    assert.deepEqual(listed.map((f) => [f.id, f.name, f.nodes[0].positionX]), [[flow.id, "Orders v2", 80]]);
    assert.deepEqual((await quelvar.listFlows(other)).flows, []);
  });

  it("reset empties the stores", async () => {
    await quelvar.saveFlow({ ...ws, flow: { name: "A" } });
    await quelvar.saveFlowConnection({ ...ws, name: "db", kind: "postgres", settings: { connection: "x" } });
    standin.reset();
    standin.state.tokens.add("t");
    assert.deepEqual([(await quelvar.listFlows(ws)).flows, (await quelvar.listFlowConnections(ws)).connections], [[], []]);
  });
});

describe("saved connections", () => {
  it("keeps secrets apart: answered empty, kept when a save leaves them empty, replaced when typed", async () => {
    const { connection } = await quelvar.saveFlowConnection({ ...ws, name: " db ", kind: "postgres", settings: { connection: "postgres://h/app", username: "app", password: "s3cret" } });
    assert.equal(connection.name, "db");
    assert.deepEqual(connection.settings, { connection: "postgres://h/app", username: "app", password: "" });
    await quelvar.saveFlowConnection({ ...ws, id: connection.id, name: "db main", kind: "postgres", settings: { connection: "postgres://h/app", password: "" } });
    let stored = standin.state.connectionStores.get(`${ws.organizationId}/${ws.workspaceId}`).get(connection.id);
    assert.deepEqual([stored.connection.name, stored.connection.settings, stored.secrets], ["db main", { connection: "postgres://h/app" }, { password: "s3cret" }]);
    await quelvar.saveFlowConnection({ ...ws, id: connection.id, name: "db main", kind: "postgres", settings: { connection: "postgres://h/app", password: "n3w" } });
    stored = standin.state.connectionStores.get(`${ws.organizationId}/${ws.workspaceId}`).get(connection.id);
    assert.deepEqual(stored.secrets, { password: "n3w" });
    const [listed] = (await quelvar.listFlowConnections(ws)).connections;
    assert.deepEqual(listed.settings, { connection: "postgres://h/app", password: "" });
  });

  it("refuses a blank or long name and an unknown id; deletes by id within the workspace", async () => {
    assert.equal((await failure(quelvar.saveFlowConnection({ ...ws, name: "  ", kind: "slack" }))).code, Code.InvalidArgument);
    assert.equal((await failure(quelvar.saveFlowConnection({ ...ws, name: "x".repeat(101), kind: "slack" }))).code, Code.InvalidArgument);
    assert.equal((await failure(quelvar.saveFlowConnection({ ...ws, id: "nope", name: "x", kind: "slack" }))).code, Code.NotFound);
    const { connection } = await quelvar.saveFlowConnection({ ...ws, name: "alerts", kind: "slack", settings: { webhookUrl: "https://hooks.example/1" } });
    assert.equal((await failure(quelvar.deleteFlowConnection({ ...other, id: connection.id }))).code, Code.NotFound);
    await quelvar.deleteFlowConnection({ ...ws, id: connection.id });
    assert.deepEqual((await quelvar.listFlowConnections(ws)).connections, []);
  });
});

describe("Gmail sign-in", () => {
  it("answers the setup a test sets, with the stand-in's own redirect address", async () => {
    assert.deepEqual(await quelvar.getFlowGmailSetup(ws).then((s) => [s.available, s.serverClient, s.ownClient, s.redirectUri]), [true, true, false, `${standin.origin}/__standin/gmail/callback`]);
    standin.state.gmailSetup = { available: false, serverClient: false, ownClient: false };
    assert.equal((await quelvar.getFlowGmailSetup(ws)).available, false);
    assert.equal((await failure(quelvar.startFlowGmailConnect({ ...ws, name: "Mail" }))).code, Code.FailedPrecondition);
  });

  it("starts an attempt with a loopback sign-in page, then reports what the control route set", async () => {
    assert.equal((await failure(quelvar.startFlowGmailConnect({ ...ws, name: " " }))).code, Code.InvalidArgument);
    const started = await quelvar.startFlowGmailConnect({ ...ws, name: "Team mail" });
    assert.ok(started.authorizeUrl.startsWith(`${standin.origin}/__standin/gmail/authorize?attempt=`));
    const page = await fetch(started.authorizeUrl).then((r) => r.text());
    assert.match(page, /Stand-in Google sign-in for “Team mail”/);
    assert.equal((await quelvar.getFlowGmailConnect({ ...ws, attemptId: started.attemptId })).status, "running");
    assert.equal((await failure(quelvar.getFlowGmailConnect({ ...other, attemptId: started.attemptId }))).code, Code.NotFound);

    const res = await fetch(`${standin.origin}/__standin/gmail`, { method: "POST", body: JSON.stringify({ status: "connected", email: "team@example.com" }) });
    assert.deepEqual(await res.json(), { attemptId: started.attemptId });
    const done = await quelvar.getFlowGmailConnect({ ...ws, attemptId: started.attemptId });
    assert.deepEqual([done.status, done.email, done.connection?.name, done.connection?.kind], ["connected", "team@example.com", "Team mail", "gmailapi"]);
    assert.deepEqual((await quelvar.listFlowConnections(ws)).connections.map((c) => c.id), [done.connection.id]);

    const second = await quelvar.startFlowGmailConnect({ ...ws, name: "Other" });
    standin.gmail({ attemptId: second.attemptId, status: "failed", message: "Access was denied." });
    assert.deepEqual(await quelvar.getFlowGmailConnect({ ...ws, attemptId: second.attemptId }).then((a) => [a.status, a.message]), ["failed", "Access was denied."]);
  });
});

it("every flow method needs a signed-in caller", async () => {
  standin.state.tokens.clear();
  const calls = [
    quelvar.listFlows(ws),
    quelvar.saveFlow({ ...ws, flow: {} }),
    quelvar.listFlowConnections(ws),
    quelvar.saveFlowConnection({ ...ws, name: "x", kind: "slack" }),
    quelvar.deleteFlowConnection({ ...ws, id: "x" }),
    quelvar.getFlowGmailSetup(ws),
    quelvar.startFlowGmailConnect({ ...ws, name: "x" }),
    quelvar.getFlowGmailConnect({ ...ws, attemptId: "x" }),
  ];
  for (const call of calls) assert.equal((await failure(call)).code, Code.Unauthenticated);
});
