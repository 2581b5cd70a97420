// The stand-in's request methods: gRPC fixtures for loopback targets and the refusal of any
// other, schemas from a loopback URL, saved, listed and deleted examples, and StreamHttpRequest left out.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";
import { destinationRefused } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";

const { Code, ConnectError, createClient } = connect;

const failure = (promise) => promise.then(() => assert.fail("the call did not fail"), (error) => ConnectError.from(error));

function clientOf(standin) {
  const transport = connectNode.createConnectTransport({ baseUrl: standin.apiUrl, httpVersion: "1.1", useBinaryFormat: true });
  return createClient(services.get("movrane.quelvar.v1.QuelvarService"), transport);
}

let standin;
let quelvar;
let peer;
let peerUrl;
before(async () => {
  standin = await startStandin();
  quelvar = clientOf(standin);
  peer = http.createServer((req, res) => {
    if (req.url === "/protos/demo.proto") {
      res.writeHead(200, { "content-type": "text/plain" });
      res.end('syntax = "proto3";');
      return;
    }
    res.writeHead(req.url === "/events" ? 200 : 404, { "content-type": "text/event-stream" });
    res.end("data: 1\n\n");
  });
  await new Promise((resolve) => peer.listen(0, "127.0.0.1", resolve));
  peerUrl = `http://127.0.0.1:${peer.address().port}`;
});
after(async () => {
  await standin.close();
  peer.close();
});

describe("gRPC methods", () => {
  for (const target of ["127.0.0.1:50051", "localhost:1", "[::1]:9", "grpc://localhost:2/demo.Echo/Unary"]) {
    it(`${target} gets the fixture`, async () => {
      const answer = await quelvar.executeGrpcRequest({ target, serviceName: "demo.Echo", methodName: "Unary", bodyJson: '{"text":"hi"}' });
      assert.equal(answer.statusCode, 0);
      assert.deepEqual(JSON.parse(answer.messageJson), { service: "demo.Echo", method: "Unary", received: { text: "hi" } });
      const reflection = await quelvar.inspectGrpcReflection({ target });
      assert.deepEqual(reflection.serviceNames, ["demo.Echo"]);
    });
  }

  for (const target of ["printer.local:50051", "10.0.0.1:443", "api.example.test:443", "127.0.0.1.example.test:1", "grpcs://localhostx:1"]) {
    it(`${target} is refused without connecting`, async () => {
      for (const call of [quelvar.executeGrpcRequest({ target }), quelvar.inspectGrpcReflection({ target })]) {
        const error = await failure(call);
        assert.equal(error.code, Code.PermissionDenied);
        assert.equal(error.rawMessage, destinationRefused);
      }
    });
  }

  it("a schema is loaded from a loopback URL and named after its last segment", async () => {
    const { name, content } = await quelvar.loadGrpcSchemaFromUrl({ url: `${peerUrl}/protos/demo.proto` });
    assert.deepEqual({ name, content }, { name: "demo.proto", content: 'syntax = "proto3";' });
  });

  it("a schema elsewhere is refused; a failed fetch says its status", async () => {
    assert.equal((await failure(quelvar.loadGrpcSchemaFromUrl({ url: "http://printer.local/x.proto" }))).rawMessage, destinationRefused);
    assert.match((await failure(quelvar.loadGrpcSchemaFromUrl({ url: `${peerUrl}/missing.proto` }))).rawMessage, /^fetch grpc schema: 404/);
    assert.equal((await failure(quelvar.loadGrpcSchemaFromUrl({ url: "ftp://127.0.0.1/x" }))).rawMessage, "grpc schema url must use http or https");
  });
});

describe("examples", () => {
  it("SaveRequestExample stores the example with an id and keeps it on a second save", async () => {
    const { example } = await quelvar.saveRequestExample({ example: { requestId: "r1", name: "OK", statusCode: 200, body: "{}", sortOrder: 0 } });
    assert.ok(example.id);
    assert.equal(example.requestId, "r1");
    const again = await quelvar.saveRequestExample({ example: { ...example, name: "Renamed" } });
    assert.equal(again.example.id, example.id);
    assert.equal(again.example.createdAt, example.createdAt);
    assert.equal(standin.state.examples.get(example.id).name, "Renamed");
  });

  it("lists a request's examples in order, keeps one default per request and deletes", async () => {
    const save = (example) => quelvar.saveRequestExample({ example: { requestId: "r2", statusCode: 200, body: "", ...example } }).then((a) => a.example);
    const first = await save({ name: "first", sortOrder: 0, isDefault: true });
    const second = await save({ name: "second", sortOrder: 1 });
    await quelvar.saveRequestExample({ example: { requestId: "r3", name: "elsewhere", statusCode: 500, isDefault: true } });
    await save({ ...second, isDefault: true });
    const listed = (await quelvar.listRequestExamples({ requestId: "r2" })).examples;
    assert.deepEqual(listed.map((e) => [e.name, e.isDefault]), [["first", false], ["second", true]]);
    assert.deepEqual((await quelvar.listRequestExamples({ requestId: "r3" })).examples.map((e) => e.isDefault), [true]);
    await quelvar.deleteRequestExample({ id: first.id });
    assert.deepEqual((await quelvar.listRequestExamples({ requestId: "r2" })).examples.map((e) => e.name), ["second"]);
    const gone = await failure(quelvar.deleteRequestExample({ id: first.id }));
    assert.equal(gone.code, Code.NotFound);
  });
});

describe("without StreamHttpRequest", () => {
  it("the streamed call is unimplemented and logged; the plain call still works", async () => {
    const older = await startStandin({ streamHttp: false });
    try {
      const client = clientOf(older);
      const stream = client.streamHttpRequest({ request: { method: "GET", url: `${peerUrl}/events` } });
      const error = await failure((async () => {
        for await (const part of stream) void part;
      })());
      assert.equal(error.code, Code.Unimplemented);
      const plain = await client.executeHttpRequest({ method: "GET", url: `${peerUrl}/events` });
      assert.equal(new TextDecoder().decode(plain.body), "data: 1\n\n");
      assert.deepEqual(older.calls.map((c) => c.path.split("/").pop()), ["StreamHttpRequest", "ExecuteHttpRequest"]);
    } finally {
      await older.close();
    }
  });
});
