// The web agent inside the real program: its listener at launch on the first free fixed port
// and on loopback only, a pairing request that brings the minimised window forward with its
// events in order, the answer through the bridge, streamed execution through the program, and
// disabling that lasts across a relaunch. The e2e suite runs one file at a time, which is what
// lets these tests use the fixed ports.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { machineLock } from "../lib/machine-lock.mjs";
import { activeWindow, run, waitForWindow, waitGone, waitUntil, windowPid } from "./lib/x11.mjs";
import { openStream, request, sleep } from "../web_agent/agent-harness.mjs";
import { startSseServer } from "../web_agent/sse-server.mjs";
import { agentPorts, canBind, freeAgentPorts } from "../peers/agent-standin.mjs";

const E = "http://127.0.0.1:8080";
const PORTS = agentPorts;
let H, id, port, expectedPort, pairing, token, sse;

async function firstFreePort() {
  return (await freeAgentPorts())[0] ?? null;
}

// "ADDRESS:PORT" of every TCP listener of process `pid`.
function listenersOf(pid) {
  return run("ss", ["-Hltnp"]).split("\n").filter((line) => line.includes(`pid=${pid},`))
    .map((line) => line.trim().split(/\s+/)[3]);
}

async function agentStatus() {
  const answer = await H.invoke("web_agent_status");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value;
}

const events = () => H.run("return window.__agentEvents;");

// The fixed agent ports are shared by every checkout on this machine.
let releasePorts;
before(async () => {
  releasePorts = await machineLock("web-agent-ports");
  expectedPort = await firstFreePort();
  H = await Harness.start({ fixedAgentPorts: true });
  [id] = await waitForWindow();
  sse = await startSseServer();
});

after(async () => {
  await sse?.close();
  await H?.stop();
  releasePorts?.();
});

test("at launch the agent listens on the first free fixed port of 127.0.0.1 and nowhere else", async () => {
  await waitUntil("the listener has started", async () => (await agentStatus()).port !== null);
  port = (await agentStatus()).port;
  if (port !== expectedPort) {
    // Another program on this machine took the ports in between: they are busy now.
    for (const candidate of PORTS.filter((p) => p >= expectedPort && p < port)) {
      assert.equal(await canBind(candidate), false, `port ${port}, but ${candidate} is free`);
    }
  }
  const mine = listenersOf(windowPid(id)).filter((address) => PORTS.some((p) => address.endsWith(`:${p}`)));
  assert.deepEqual(mine, [`127.0.0.1:${port}`]);
  assert.deepEqual((await agentStatus()).error, null);
});

test("a pairing request raises the minimised window, and the page hears the request before the change", async () => {
  await H.run(`window.__agentEvents = [];
    const host = window.__QUELVAR_HOST__;
    for (const name of ["web-agent:pairing-request", "web-agent:changed"]) {
      await host.listen(name, (m) => window.__agentEvents.push({ name, payload: m.payload }));
    }`);
  const origins = await H.invoke("web_agent_set_extra_origins", { origins: [E] });
  assert.deepEqual(origins.value.extraOrigins, [E]);
  await waitUntil("the change of origins is heard", async () => (await events()).length >= 1);
  await H.run("window.__agentEvents.length = 0;");

  run("xdotool", ["windowminimize", "--sync", id]);
  assert.match(run("xwininfo", ["-id", id]), /Map State: IsUnMapped/);
  const asked = await request(port, { method: "POST", path: "/v1/pair", origin: E });
  assert.equal(asked.status, 200, asked.body);
  pairing = JSON.parse(asked.body);
  await waitUntil("the window is active", () => activeWindow() === id);
  assert.match(run("xwininfo", ["-id", id]), /Map State: IsViewable/);
  await waitUntil("both events are heard", async () => (await events()).length >= 2);
  assert.deepEqual(await events(), [
    { name: "web-agent:pairing-request", payload: { id: pairing.pairingId, origin: E, code: pairing.code } },
    { name: "web-agent:changed", payload: null },
  ]);
  const { pending } = await agentStatus();
  assert.equal(pending.length, 1);
  assert.equal(pending[0].id, pairing.pairingId);
});

test("answering through the bridge resolves with null and the waiting site gets its token", async () => {
  assert.ok(pairing, "the pairing request of the test before");
  const waiting = request(port, { path: `/v1/pair/${pairing.pairingId}?wait=1`, origin: E });
  await sleep(300);
  assert.deepEqual(await H.invoke("web_agent_answer_pairing", { id: pairing.pairingId, approve: true }),
    { ok: true, value: null });
  const answer = await waiting;
  assert.equal(answer.status, 200);
  assert.match(answer.body, /^\{"status":"approved","token":"[0-9a-f]{64}"\}$/);
  token = JSON.parse(answer.body).token;
});

test("streamed execution through the program: lines, stops, a page that leaves, time-out, errors, permits", async () => {
  assert.ok(token, "paired by the test before");
  const send = (callId, path, more = {}) => ({ callId, method: "GET", url: sse.url(path), headers: [],
    bodyBase64: "", timeoutMs: 0, disableRedirects: false, skipTlsVerification: false, ...more });
  const stream = (callId, path, more) => openStream(port, { origin: E, token, body: send(callId, path, more) });
  const cancel = async (callId) => (await request(port, { method: "POST", path: "/v1/execute-stream/cancel",
    origin: E, token, body: { callId } })).body;

  // Three pieces 300 ms apart, then the end.
  const ended = stream("c1", "/sse3");
  const head = await ended.head;
  assert.equal(head.status, 200);
  assert.equal(head.headers["content-type"], "application/x-ndjson");
  assert.equal(head.headers["transfer-encoding"], "chunked");
  await ended.ended;
  const lines = ended.parsed();
  assert.deepEqual(lines.slice(0, -1).map((l) => Buffer.from(l.chunk.bodyBase64, "base64").toString()),
    ["data: one\n\n", "data: two\n\n", "data: three\n\n"]);
  assert.ok(ended.lines.at(-1).at - ended.lines[0].at >= 400);
  assert.equal(lines.at(-1).done.streamStopped, false);
  assert.equal(Buffer.from(lines.at(-1).done.bodyBase64, "base64").toString(), "data: one\n\ndata: two\n\ndata: three\n\n");
  assert.equal(await cancel("c1"), '{"cancelled":false}');

  // A JSON answer: the done line alone, without streamStopped.
  const json = stream("c1", "/json");
  await json.ended;
  assert.equal(json.lines.length, 1);
  assert.equal("streamStopped" in json.parsed()[0].done, false);

  // Stopped while events flow, and before the head.
  const flowing = stream("c1", "/sse");
  await flowing.waitLines(2);
  assert.equal(await cancel("c1"), '{"cancelled":true}');
  await flowing.ended;
  assert.equal(flowing.parsed().at(-1).done.streamStopped, true);
  const late = stream("c1", "/slow-head");
  await sse.until("the slow request", () => sse.arrivals.includes("/slow-head"));
  assert.equal(await cancel("c1"), '{"cancelled":true}');
  await late.ended;
  assert.equal(late.raw, '{"error":{"code":"request_failed","message":"The request was cancelled"}}\n');

  // The page leaves while nothing flows.
  const idle = stream("c1", "/idle");
  await idle.waitLines(1);
  await sleep(300);
  const closesBefore = sse.closes.filter((c) => c.path === "/idle").length;
  const leftAt = performance.now();
  idle.destroy();
  await sse.until("the idle connection to close", () => sse.closes.filter((c) => c.path === "/idle").length > closesBefore);
  assert.ok(sse.closes.filter((c) => c.path === "/idle").at(-1).at - leftAt < 2000);
  assert.equal(await cancel("c1"), '{"cancelled":false}');

  // The time-out line, and body errors before anything is registered.
  const silent = stream("t1", "/silent", { timeoutMs: 1000 });
  await silent.ended;
  assert.equal((await silent.head).status, 200);
  assert.equal(silent.raw, '{"error":{"code":"request_failed","message":"The request timed out"}}\n');
  for (const [body, text] of [['{"method":"GET","url":"u"}', "Invalid request: missing field `callId`"],
    ["[1]", "struct StreamSend"]]) {
    const reply = await request(port, { method: "POST", path: "/v1/execute-stream", origin: E, token, body });
    assert.equal(reply.status, 400, reply.body);
    assert.ok(JSON.parse(reply.body).error.message.includes(text), reply.body);
  }

  // Sixteen executions hold every permit: the head at once, the lines once one is free.
  const held = [];
  for (let i = 0; i < 16; i++) {
    held.push(request(port, { method: "POST", path: "/v1/execute", origin: E, token,
      body: { method: "GET", url: sse.url("/hold"), timeoutMs: 60_000 } }));
  }
  await sse.until("sixteen held requests", () => sse.heldCount() === 16);
  const starved = stream("s1", "/json");
  assert.equal((await starved.head).status, 200);
  await sleep(500);
  assert.equal(starved.raw, "");
  sse.release();
  await starved.ended;
  assert.ok("done" in starved.parsed()[0], starved.raw);
  for (const reply of await Promise.all(held)) assert.equal(reply.status, 200);
});

test("disabling closes the listener, and after a relaunch the agent stays off", async () => {
  const disabled = await H.invoke("web_agent_set_enabled", { enabled: false });
  assert.equal(disabled.ok, true, JSON.stringify(disabled));
  assert.equal(disabled.value.enabled, false);
  assert.equal(disabled.value.port, null);
  // The answer comes once the listener is closed.
  const refused = await new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => { socket.destroy(); resolve(false); });
    socket.once("error", (error) => resolve(error.code === "ECONNREFUSED"));
  });
  assert.equal(refused, true, `a connection to ${port} was accepted`);

  const user = H.user;
  const pid = windowPid(id);
  await H.stop({ keepUser: true });
  await waitGone(pid);
  H = await Harness.start({ user });
  [id] = await waitForWindow();
  await sleep(1000);  // a start at launch would have bound by now
  const status = await agentStatus();
  assert.equal(status.enabled, false);
  assert.equal(status.port, null);
  assert.deepEqual(status.extraOrigins, [E]);
  const mine = listenersOf(windowPid(id)).filter((address) => PORTS.some((p) => address.endsWith(`:${p}`)));
  assert.deepEqual(mine, []);
});
