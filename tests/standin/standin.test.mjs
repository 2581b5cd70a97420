// The stand-in server in-process: health, CORS, unimplemented methods, faults, version conflicts
// with the stored record attached, and the loopback-only HTTP execution.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { connect, connectNode } from "./deps.mjs";
import { messageSchema, services } from "./proto.mjs";
import { demoWorkspace, destinationRefused } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";

const { Code, createClient } = connect;
let standin;
let quelvar;
let workspaces;

before(async () => {
  standin = await startStandin({ origins: ["http://127.0.0.1:5999"] });
  quelvar = standinClient(standin.apiUrl, "movrane.quelvar.v1.QuelvarService");
  workspaces = standinClient(standin.apiUrl, "movrane.workspaces.v1.WorkspaceService");
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

describe("routes", () => {
  it("GET /health answers 200", async () => {
    const res = await fetch(`${standin.origin}/health`);
    assert.equal(res.status, 200);
  });

  const origins = [
    ["quelvar-app://localhost", "quelvar-app://localhost"],
    ["http://127.0.0.1:5999", "http://127.0.0.1:5999"],
    ["http://evil.test", null],
    ["https://app.quelvar.example", null],
  ];
  for (const [origin, allowed] of origins) {
    it(`preflight from ${origin}`, async () => {
      const res = await fetch(`${standin.apiUrl}/movrane.quelvar.v1.QuelvarService/ListCollections`, {
        method: "OPTIONS",
        headers: { Origin: origin, "Access-Control-Request-Method": "POST" },
      });
      assert.equal(res.headers.get("access-control-allow-origin"), allowed);
      if (allowed) {
        const allowedHeaders = res.headers.get("access-control-allow-headers").toLowerCase();
        for (const name of ["authorization", "movrane-client", "movrane-client-version", "connect-protocol-version", "content-type"]) {
          assert.ok(allowedHeaders.includes(name), name);
        }
        const exposed = res.headers.get("access-control-expose-headers").toLowerCase();
        assert.ok(exposed.includes("movrane-error-code") && exposed.includes("movrane-security-policy"));
      }
    });
  }

  it("a method without an implementation answers unimplemented", async () => {
    const error = await failure(quelvar.listMocks({}));
    assert.equal(error.code, Code.Unimplemented);
  });

  it("the seed holds the demo account, organisation and workspace", async () => {
    const signedIn = await createClient(services.get("movrane.identity.v1.IdentityService"), connectNode.createConnectTransport({ baseUrl: standin.apiUrl, httpVersion: "1.1" })).signIn({
      email: "demo@quelvar.example",
      password: "demo-password",
    });
    assert.equal(signedIn.organizationId, "org-demo");
    const listed = await workspaces.listWorkspaces({ organizationId: "org-demo" });
    assert.deepEqual(listed.workspaces.map((w) => w.name), ["Demo workspace"]);
  });
});

describe("faults and the call log", () => {
  it("code, message, detail and headers; count limits the hits; the log has the decoded request", async () => {
    standin.fault("CreateWorkspace", {
      code: "AlreadyExists",
      message: "name taken",
      detail: { msg: "Pick another name.", code: "3.1.1", grpcStatus: "ALREADY_EXISTS" },
      headers: { "Movrane-Error-Code": "3.1.1" },
      count: 1,
    });
    const error = await failure(workspaces.createWorkspace({ organizationId: "org-demo", name: "A" }));
    assert.equal(error.code, Code.AlreadyExists);
    assert.equal(error.rawMessage, "name taken");
    assert.equal(error.findDetails(messageSchema("movrane.errors.v1.ErrorDetail"))[0].msg, "Pick another name.");
    assert.equal(error.metadata.get("movrane-error-code"), "3.1.1");
    const second = await workspaces.createWorkspace({ organizationId: "org-demo", name: "A" });
    assert.equal(second.workspace.name, "A");
    const logged = standin.callsTo("CreateWorkspace");
    assert.equal(logged.length, 2);
    assert.equal(logged[0].path, "/api/movrane.workspaces.v1.WorkspaceService/CreateWorkspace");
    assert.deepEqual(logged[0].request, { organizationId: "org-demo", name: "A" });
    assert.equal(logged[0].headers.authorization, "Bearer t");
  });

  it("a raw answer (307) is sent as it stands", async () => {
    standin.fault("QuelvarService/ListCollections", { raw: { status: 307, headers: { location: "http://127.0.0.1:1/elsewhere" } } });
    const res = await fetch(`${standin.apiUrl}/movrane.quelvar.v1.QuelvarService/ListCollections`, { method: "POST", redirect: "manual" });
    assert.equal(res.status, 307);
    assert.equal(res.headers.get("location"), "http://127.0.0.1:1/elsewhere");
  });

  it("a delay holds the answer back behind a later call", async () => {
    standin.fault("ListCollections", { delayMs: 300 });
    const order = [];
    const slow = quelvar.listCollections({ organizationId: "org-demo" }).then(() => order.push("delayed"));
    await workspaces.listWorkspaces({ organizationId: "org-demo" }).then(() => order.push("later call"));
    await slow;
    assert.deepEqual(order, ["later call", "delayed"]);
  });
});

describe("versions and conflicts", () => {
  it("a stale expected version fails with 2.1.4 and the stored record", async () => {
    const first = await quelvar.saveRequest({ request: { name: "A", collectionId: "c1" } });
    assert.equal(first.request.version, 1n);
    const second = await quelvar.saveRequest({ request: { ...first.request, name: "B" }, expectedVersion: 1n });
    assert.equal(second.request.version, 2n);
    const error = await failure(quelvar.saveRequest({ request: { ...first.request, name: "C" }, expectedVersion: 1n }));
    assert.equal(error.code, Code.FailedPrecondition);
    assert.equal(error.findDetails(messageSchema("movrane.errors.v1.ErrorDetail"))[0].code, "2.1.4");
    const stored = error.findDetails(messageSchema("movrane.quelvar.v1.Request"))[0];
    assert.equal(stored.name, "B");
    assert.equal(stored.version, 2n);
  });

  it("collections have versions too", async () => {
    const { collection } = await quelvar.createCollection({ organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "C" });
    const error = await failure(quelvar.updateCollection({ collection: { ...collection, name: "D" }, expectedVersion: 0n }));
    assert.equal(error.code, Code.FailedPrecondition);
    assert.equal(error.findDetails(messageSchema("movrane.quelvar.v1.Collection"))[0].version, 1n);
  });
});

describe("HTTP execution", () => {
  let peer;
  let connections = 0;
  let peerPort;
  before(async () => {
    // Bound to 127.0.0.2, a loopback address the stand-in must still refuse by name.
    peer = http.createServer((_req, res) => res.end("reached"));
    peer.on("connection", () => (connections += 1));
    await new Promise((resolve) => peer.listen(0, "127.0.0.2", resolve));
    peerPort = peer.address().port;
  });
  after(() => new Promise((resolve) => peer.close(resolve)));

  for (const url of ["http://printer.local/", "http://127.0.0.2:PORT/", "http://10.0.0.1/", "file:///etc/passwd"]) {
    it(`${url} is refused without a connection`, async () => {
      const before = connections;
      const error = await failure(quelvar.executeHttpRequest({ method: "GET", url: url.replace("PORT", String(peerPort)) }));
      assert.equal(error.rawMessage, destinationRefused);
      assert.equal(connections, before);
    });
  }

  it("a loopback peer's answer comes back, also as a stream of head, chunks and done", async () => {
    const local = http.createServer((req, res) => {
      res.writeHead(201, { "x-peer": "yes" });
      res.write("hello ");
      setTimeout(() => res.end(`${req.method} ${req.url}`), 20);
    });
    await new Promise((resolve) => local.listen(0, "127.0.0.1", resolve));
    const url = `http://localhost:${local.address().port}/path?q=1`;
    try {
      const answer = await quelvar.executeHttpRequest({ method: "POST", url, body: new TextEncoder().encode("x") });
      assert.equal(answer.statusCode, 201);
      assert.equal(new TextDecoder().decode(answer.body), "hello POST /path?q=1");
      assert.ok(answer.headers.some((h) => h.name === "x-peer" && h.value === "yes"));
      const parts = [];
      for await (const part of quelvar.streamHttpRequest({ request: { method: "GET", url } })) parts.push(part.part.case);
      assert.equal(parts[0], "head");
      assert.equal(parts.at(-1), "done");
      assert.ok(parts.filter((p) => p === "chunk").length >= 1);
    } finally {
      await new Promise((resolve) => local.close(resolve));
    }
  });

  it("gives the status line and the measured phases, each Set-Cookie apart, and a redirect unfollowed when asked", async () => {
    const cookies = ["a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/", "b=2; Expires=Thu, 22 Oct 2037 07:28:00 GMT"];
    const local = http.createServer((req, res) => {
      if (req.url === "/go") {
        res.writeHead(302, { location: "/there", "set-cookie": cookies });
        res.end();
        return;
      }
      res.writeHead(200, { "content-type": "text/plain" });
      res.end("there");
    });
    await new Promise((resolve) => local.listen(0, "127.0.0.1", resolve));
    const url = `http://127.0.0.1:${local.address().port}/go`;
    try {
      const answer = await quelvar.executeHttpRequest({ method: "GET", url, disableRedirects: true });
      assert.equal(answer.status, "302 Found");
      assert.deepEqual(answer.headers.filter((h) => h.name === "set-cookie").map((h) => h.value), cookies);
      assert.equal(answer.headers.find((h) => h.name === "location")?.value, "/there");
      const { waitMs, downloadMs, totalMs } = answer.timings;
      assert.ok(waitMs > 0 && downloadMs >= 0);
      assert.ok(Math.abs(waitMs + downloadMs - totalMs) < 1e-6);
      const followed = await quelvar.executeHttpRequest({ method: "GET", url });
      assert.equal(followed.status, "200 OK");
      const parts = [];
      for await (const part of quelvar.streamHttpRequest({ request: { method: "GET", url, disableRedirects: true } })) parts.push(part.part);
      assert.equal(parts[0].value.status, "302 Found");
      assert.deepEqual(parts[0].value.headers.filter((h) => h.name === "set-cookie").map((h) => h.value), cookies);
      assert.equal(parts.at(-1).value.status, "302 Found");
      assert.ok(parts.at(-1).value.timings.waitMs > 0);
    } finally {
      await new Promise((resolve) => local.close(resolve));
    }
  });
});
