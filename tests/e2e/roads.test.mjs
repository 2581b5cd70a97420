// The request roads in the real window with the real host commands: the road inside the desktop
// (the host's own, or the stand-in server when the preference says so), live event streams with
// Stop, a stop before a late head, gRPC reflection and calls, SOAP and MCP sessions, all
// against real peers.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { build, repo } from "./lib/env.mjs";
import { buildRoadsScript } from "./lib/page-script.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { mcpSessionId, startMcpPeer } from "../peers/mcp_peer.mjs";
import { startPortPeer } from "../peers/processes.mjs";
import { startStandin } from "../standin/standin.mjs";

let H;
let peer;
let standin;
let reflectionPeer;
let notGrpc;
let plainPeer;

before(async () => {
  peer = await startRequestPeer();
  standin = await startStandin();
  reflectionPeer = await startPortPeer(join(build, "grpc-test-peer"), ["--reflection", "library"]);
  notGrpc = await startPortPeer("node", [join(repo, "src/grpc_exec/tests/peer/http404.js")]);
  plainPeer = await startPortPeer(join(build, "grpc-test-peer"), ["--reflection", "none"]);
  const script = await buildRoadsScript({ cloudApiUrl: standin.apiUrl });
  H = await Harness.start();
  assert.equal(await H.run(`${script}\nreturn typeof window.quelvarRoads;`), "object");
});

after(async () => {
  await H?.stop();
  await peer?.close();
  await standin?.close();
  await reflectionPeer?.stop();
  await notGrpc?.stop();
  await plainPeer?.stop();
});

function setPreference(value) {
  return H.run(
    `if (args[0] === null) localStorage.removeItem("quelvar.desktop.sendVia"); else localStorage.setItem("quelvar.desktop.sendVia", args[0]); return true;`,
    value,
  );
}

test("no preference: the host sends it, with the host's User-Agent, and the server is not asked", async () => {
  await setPreference(null);
  standin.reset();
  const outcome = await H.run(`return window.quelvarRoads.send({ method: "GET", url: args[0] });`, `${peer.url}/plain?via=local`);
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.sentVia, "local");
  assert.equal(outcome.value.statusCode, 200);
  const seen = peer.log.filter((r) => r.url === "/plain?via=local");
  assert.equal(seen.length, 1);
  assert.equal(seen[0].headers["user-agent"], "Quelvar-Desktop/1.0.1");
  assert.deepEqual(standin.callsTo("ExecuteHttpRequest"), []);
  assert.equal(outcome.value.timings.coarse, true);
});

test("preference server: the stand-in's ExecuteHttpRequest reaches the peer", async () => {
  await setPreference("server");
  standin.reset();
  try {
    const outcome = await H.run(`return window.quelvarRoads.send({ method: "GET", url: args[0] });`, `${peer.url}/plain?via=server`);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.sentVia, "server");
    assert.equal(standin.callsTo("ExecuteHttpRequest").length, 1);
    assert.equal(peer.log.filter((r) => r.url === "/plain?via=server").length, 1);
  } finally {
    await setPreference(null);
  }
});

test("an event stream shows events as they arrive; Stop after three keeps those three", async () => {
  await H.run(`window.quelvarRoads.start("events", { method: "GET", url: args[0] }, 3); return true;`, `${peer.url}/events`);
  const { result, batches } = await H.run(`return window.quelvarRoads.settle("events");`);
  assert.equal(result.ok, true, JSON.stringify(result.error));
  assert.equal(result.value.streamStopped, true);
  assert.deepEqual(result.value.sseEvents.map((e) => e.data), ["1", "2", "3"]);
  // One batch per 200 ms tick: the first came long before the third.
  assert.deepEqual(batches.flatMap((b) => b.events.map((e) => e.data)), ["1", "2", "3"]);
  assert.ok(batches[2].at - batches[0].at >= 300, `batches at ${batches.map((b) => b.at)}`);
  const atMs = result.value.sseEvents.map((e) => e.atMs);
  assert.deepEqual(atMs, batches.map((b) => b.events[0].atMs));
});

test("Stop on a call whose head is 5 s late rejects with the cancelled text well before", async () => {
  await H.run(`window.quelvarRoads.start("late", { method: "GET", url: args[0] }); return true;`, `${peer.url}/slow-head`);
  await new Promise((done) => setTimeout(done, 300));
  await H.run(`return window.quelvarRoads.stop("late");`);
  const { result, settledAtMs } = await H.run(`return window.quelvarRoads.settle("late");`);
  assert.deepEqual(result, { ok: false, error: { type: "string", text: "The request was cancelled" } });
  assert.ok(settledAtMs < 4_000, `settled after ${settledAtMs} ms`);
});

test("inspecting a server that answers 404 everywhere gives the reflection text", async () => {
  const outcome = await H.run(
    `return window.quelvarRoads.inspectGrpc({ target: args[0], timeoutMs: 5000, plaintext: true, skipTlsVerification: false, tlsServerName: "" });`,
    notGrpc.target,
  );
  assert.equal(outcome.ok, false);
  assert.ok(
    outcome.error.text.startsWith(`Server reflection failed: ${notGrpc.target} answered HTTP 404 for both grpc.reflection.v1 and v1alpha.`),
    outcome.error.text,
  );
});

test("a call to the reflection peer answers status 0 with the peer's message", async () => {
  const outcome = await H.run(
    `return window.quelvarRoads.executeGrpc({ target: args[0], serviceName: "demo.Echo", methodName: "Unary", metadata: [],
       bodyJson: '{"text":"hello","count":"3"}', timeoutMs: 10000, plaintext: true, skipTlsVerification: false,
       useReflection: true, serviceDefinition: "", tlsServerName: "", emitDefaultValues: false, maxResponseMessageMb: 0 });`,
    reflectionPeer.target,
  );
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.statusCode, 0);
  assert.equal(outcome.value.errorCode, "");
  assert.deepEqual(JSON.parse(outcome.value.messageJson), { text: "hello", count: "3" });
});

test("a peer without reflection answers a call made from the pasted definition", async () => {
  const definition = readFileSync(join(repo, "src/grpc_exec/tests/peer/demo.proto"), "utf8");
  const outcome = await H.run(
    `return window.quelvarRoads.executeGrpc({ target: args[0], serviceName: "demo.Echo", methodName: "Unary", metadata: [],
       bodyJson: '{"text":"pasted"}', timeoutMs: 10000, plaintext: true, skipTlsVerification: false,
       useReflection: false, serviceDefinition: args[1], tlsServerName: "", emitDefaultValues: false, maxResponseMessageMb: 0 });`,
    plainPeer.target,
    definition,
  );
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.statusCode, 0);
  assert.deepEqual(JSON.parse(outcome.value.messageJson), { text: "pasted" });
});

test("a schema loads from a URL through the host, named after the URL's last segment", async () => {
  const outcome = await H.run(`return window.quelvarRoads.loadSchemaFromUrl(args[0]);`, `${peer.url}/protos/demo.proto`);
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.name, "demo.proto");
  assert.equal(JSON.parse(outcome.value.content).path, "/protos/demo.proto");
  const [seen] = peer.log.filter((r) => r.path === "/protos/demo.proto");
  assert.equal(seen.headers.accept, "text/plain, application/protobuf, application/octet-stream;q=0.8, */*;q=0.5");
  const late = await H.run(`return window.quelvarRoads.loadSchemaFromUrl(args[0]);`, `${peer.url}/soap-fault`);
  assert.deepEqual(late, { ok: false, error: { type: "error", name: "Error", text: "fetch grpc schema: 500 Internal Server Error" } });
});

test("an event line whose CR ends one piece and whose LF starts the next is one event", async () => {
  await H.run(`window.quelvarRoads.start("cr", { method: "GET", url: args[0] }); return true;`, `${peer.url}/cr-chunk`);
  const { result } = await H.run(`return window.quelvarRoads.settle("cr");`);
  assert.equal(result.ok, true, JSON.stringify(result.error));
  assert.deepEqual(result.value.sseEvents.map((e) => e.data), ["a\nb"]);
  assert.equal(result.value.streamStopped, false);
});

test("Stop during a slow body that is not an event stream rejects with the cancelled text", async () => {
  await H.run(`window.quelvarRoads.start("slow", { method: "GET", url: args[0] }); return true;`, `${peer.url}/slow-body`);
  await new Promise((done) => setTimeout(done, 500));
  await H.run(`return window.quelvarRoads.stop("slow");`);
  const { result, settledAtMs } = await H.run(`return window.quelvarRoads.settle("slow");`);
  assert.deepEqual(result, { ok: false, error: { type: "string", text: "The request was cancelled" } });
  assert.ok(settledAtMs < 4_000, `settled after ${settledAtMs} ms`);
});

test("the MCP catalogue reads every page of tools in one session", async () => {
  const mcp = await startMcpPeer();
  try {
    const outcome = await H.run(`return window.quelvarRoads.mcpCatalog(args[0]);`, mcp.url);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.deepEqual(outcome.value.tools.map((t) => t.name), ["echo", "add", "time"]);
    assert.deepEqual(outcome.value.errors, []);
    const lists = mcp.log.filter((r) => r.message?.method === "tools/list").map((r) => r.message.params.cursor ?? null);
    assert.deepEqual(lists, [null, "2"]);
    assert.equal(mcp.log.at(-1).method, "DELETE");
  } finally {
    await mcp.close();
  }
});

test("a SOAP 1.1 draft goes out as POST with the SOAP headers and the XML declaration first", async () => {
  const outcome = await H.run(`return window.quelvarRoads.sendSoap("1.1", 'urn:a"b', "GET", args[0]);`, `${peer.url}/soap`);
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  const [seen] = peer.log.filter((r) => r.path === "/soap");
  assert.equal(seen.method, "POST");
  assert.equal(seen.headers["content-type"], "text/xml; charset=utf-8");
  assert.equal(seen.headers.soapaction, '"urn:ab"');
  assert.equal(Object.values(seen.headers).some((v) => String(v).includes("application/json")), false);
  assert.equal(seen.body.split("\n")[0], '<?xml version="1.0" encoding="utf-8"?>');
});

test("a SOAP fault comes back as the peer's answer", async () => {
  const outcome = await H.run(`return window.quelvarRoads.sendSoap("1.2", "", "POST", args[0]);`, `${peer.url}/soap-fault`);
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.statusCode, 500);
  assert.match(outcome.value.bodyText, /<faultstring>Bad request<\/faultstring>/);
  const [seen] = peer.log.filter((r) => r.path === "/soap-fault" && r.method === "POST");
  assert.equal(seen.headers["content-type"], "application/soap+xml; charset=utf-8");
});

for (const mode of ["json", "sse"]) {
  test(`an MCP call (${mode} answers) is one session: initialize, initialized, the call, DELETE`, async () => {
    const mcp = await startMcpPeer({ mode });
    try {
      const outcome = await H.run(`return window.quelvarRoads.sendMcp(args[0], "tools/call", "echo", '{"text":"hi"}');`, mcp.url);
      assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
      assert.equal(outcome.value.status, "OK");
      assert.match(outcome.value.bodyText, /hi/);
      const [init, note, call, end] = mcp.log;
      assert.equal(mcp.log.length, 4);
      assert.deepEqual(
        { method: init.message.method, id: init.message.id, version: init.message.params.protocolVersion, client: init.message.params.clientInfo },
        { method: "initialize", id: 1, version: "2025-06-18", client: { name: "Quelvar", version: "1.0.0" } },
      );
      assert.equal(init.headers.accept, "application/json, text/event-stream");
      assert.equal(note.message.method, "notifications/initialized");
      assert.equal(note.headers["mcp-session-id"], mcpSessionId);
      assert.deepEqual([call.message.method, call.message.id, call.headers["mcp-session-id"]], ["tools/call", 2, mcpSessionId]);
      assert.equal(end.method, "DELETE");
      assert.equal(end.headers["content-type"], undefined);
      assert.equal(end.headers["mcp-session-id"], mcpSessionId);
    } finally {
      await mcp.close();
    }
  });
}

test("an HTML answer to initialize is 'Not an MCP server' and no DELETE follows", async () => {
  const mcp = await startMcpPeer({ mode: "html" });
  try {
    const outcome = await H.run(`return window.quelvarRoads.sendMcp(args[0], "tools/call", "echo", "{}");`, mcp.url);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.status, "Not an MCP server");
    assert.deepEqual(mcp.log.map((r) => r.method), ["POST"]);
  } finally {
    await mcp.close();
  }
});
