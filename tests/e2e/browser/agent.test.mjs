// The local agent client in Chromium, as the hosted web app at its own origin: finding the real
// agent (build/agent-test-harness) behind a port that answers as another program, pairing with
// the code, plain and streamed sends with Stop, gRPC; stand-in agents for the kinds, features
// and odd answers; and no agent at all. The agents use the fixed ports: this suite runs one file
// at a time, and another program may hold some of the ports, so the tests take the free ones.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startAgentRun, waitFor } from "./agent-pages.mjs";
import { build } from "../lib/env.mjs";
import { startPortPeer } from "../../peers/processes.mjs";
import { agentPorts, freeAgentPorts, startAgentStandin } from "../../peers/agent-standin.mjs";
import { startHarness } from "../../web_agent/agent-harness.mjs";

const tokenKey = "quelvar.web.desktopAgentToken";
const noAgent =
  'Neither Quelvar Desktop nor the Quelvar agent runs on this computer. Open the desktop app, or run "npx @quelvar/cli agent" in a terminal, and send the request again.';

let agents, peer, free;
before(async () => {
  agents = await startAgentRun();
  ({ peer, free } = agents);
});
after(() => agents?.close());

let tab;
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

/** The harness page at the app origin with the roads; `agentCalls` logs what it sends to agent ports. */
async function page(storage = {}) {
  tab = await agents.open({ "quelvar.web.sendVia": "desktop", ...storage });
  const agentCalls = [];
  tab.page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.hostname === "127.0.0.1" && agentPorts.includes(Number(url.port))) {
      agentCalls.push({ port: Number(url.port), method: request.method(), path: url.pathname + url.search, body: request.postData() });
    }
  });
  return { page: tab.page, agentCalls };
}

const send = (p, plain) => p.evaluate((x) => window.quelvarRoads.send(x), plain);
const status = (p) => p.evaluate(() => window.quelvarRoads.agent.status(true));
const stored = (p) => p.evaluate((key) => localStorage.getItem(key), tokenKey);

const approvalDialog = (p) => p.getByRole("dialog", { name: /^Allow this web app in / });

/** The page's approval dialog once it shows: its title, text and code. */
async function pairingDialog(p) {
  const dialog = approvalDialog(p);
  await dialog.waitFor();
  return {
    title: await dialog.getByRole("heading").textContent(),
    text: await dialog.locator("#pairing-text").textContent(),
    code: await dialog.getByLabel("Approval code").textContent(),
  };
}

describe("with the real agent", () => {
  let harness, blocker, dir;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "agent-client-"));
    // Ports held by other programs are skipped by the agent too; the first free one answers as
    // something else, with CORS headers, so its answer is read and refused.
    blocker = await startAgentStandin({ port: free[0], agent: "other" });
    harness = await startHarness(dir, { ports: [free[1]] });
    assert.equal(harness.port, free[1]);
  });
  after(async () => {
    await blocker?.close();
    await harness?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it("status skips the unknown agent and finds the real one, probing in port order", async () => {
    const { page: p, agentCalls } = await page();
    const outcome = await status(p);
    assert.deepEqual(outcome, {
      ok: true,
      value: { available: true, port: free[1], paired: false, version: "1.0.1", outdated: false, grpc: true, sse: true, kind: "desktop", name: "Quelvar Desktop" },
    });
    const hellos = agentCalls.filter((c) => c.path === "/v1/hello").map((c) => c.port);
    assert.deepEqual(hellos, agentPorts.filter((port) => port <= free[1]), "hello on every port up to the agent's, in order");
    assert.deepEqual(blocker.calls(), ["GET /v1/hello"]);
  });

  it("the first send pairs with the code shown on both sides, then goes through the agent", async () => {
    const { page: p, agentCalls } = await page();
    const sent = send(p, { method: "GET", url: `${peer.url}/plain?via=agent` });
    // A send that ends before the agent asks to pair shows why, instead of waiting for ever.
    const early = sent.then((o) => {
      throw new Error(`the send ended before any pairing request: ${JSON.stringify(o)}`);
    });
    const shown = await Promise.race([pairingDialog(p), early]);
    // The dialog shows for whichever agent the page found first; another program's agent on a
    // lower port would take the pairing, and the harness would never be asked.
    const asked = agentCalls.filter((c) => c.method === "POST" && c.path === "/v1/pair").map((c) => c.port);
    assert.deepEqual(asked, [harness.port], `the page asked these ports to pair: ${asked}; held at the start: ${agentPorts.filter((port) => !free.includes(port))}`);
    const event = JSON.parse(await Promise.race([harness.lines('{"event":"pairing_requested"', { timeoutMs: 20_000 }), early]));
    assert.equal(event.pairing.origin, "https://app.quelvar.example");
    assert.deepEqual(shown, {
      title: "Allow this web app in Quelvar Desktop",
      text: "Quelvar Desktop is asking whether this web app may send requests from your computer. Choose Allow there if it shows this code:",
      code: event.pairing.code,
    });
    harness.send(`answer ${event.pairing.id} true`);
    const outcome = await sent;
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.sentVia, "desktop");
    assert.equal(JSON.parse(outcome.value.bodyText).url, "/plain?via=agent");
    assert.match(await stored(p), /^[0-9a-f]{64}$/);
    assert.equal(await approvalDialog(p).count(), 0);
  });

  it("a streamed send stopped after three events: one cancel with its call id, the peer's connection closed", async () => {
    const token = await pairedToken();
    const { page: p, agentCalls } = await page({ [tokenKey]: token });
    await p.evaluate((url) => window.quelvarRoads.start("s", { method: "GET", url }, 3), `${peer.url}/events?stop=3`);
    const { result, batches } = await p.evaluate(() => window.quelvarRoads.settle("s"));
    assert.equal(result.ok, true, JSON.stringify(result.error));
    assert.equal(result.value.streamStopped, true);
    assert.deepEqual(batches.flatMap((b) => b.events.map((e) => e.data)).slice(0, 3), ["1", "2", "3"]);
    const times = result.value.sseEvents.map((e) => e.atMs);
    assert.ok(times.length >= 3, JSON.stringify(result.value.sseEvents));
    for (let i = 1; i < times.length; i += 1) assert.ok(times[i] >= times[i - 1], `atMs ${times}`);
    assert.ok(times[2] > times[0], `atMs ${times}`);
    const stream = agentCalls.find((c) => c.path === "/v1/execute-stream");
    const callId = JSON.parse(stream.body).callId;
    assert.match(callId, /^web-[0-9a-z]+-\d+$/);
    const cancels = agentCalls.filter((c) => c.path === "/v1/execute-stream/cancel");
    assert.deepEqual(cancels.map((c) => JSON.parse(c.body)), [{ callId }]);
    await waitFor(() => peer.log.find((e) => e.url === "/events?stop=3")?.closed === true, "the peer sees its connection closed");
  });

  it("gRPC through the agent: reflection lists the service, a call answers", async () => {
    const grpc = await startPortPeer(join(build, "grpc-test-peer"), ["--reflection", "library"]);
    try {
      const { page: p } = await page({ [tokenKey]: await pairedToken() });
      const listed = await p.evaluate((target) => window.quelvarRoads.inspectGrpc({ target, timeoutMs: 5000, plaintext: true, skipTlsVerification: false, tlsServerName: "" }), grpc.target);
      assert.equal(listed.ok, true, JSON.stringify(listed.error));
      assert.ok(listed.value.serviceNames.includes("demo.Echo"), JSON.stringify(listed.value));
      const called = await p.evaluate(
        (target) =>
          window.quelvarRoads.executeGrpc({ target, serviceName: "demo.Echo", methodName: "Unary", metadata: [], bodyJson: '{"text":"hi"}', timeoutMs: 10000, plaintext: true,
            skipTlsVerification: false, useReflection: true, serviceDefinition: "", tlsServerName: "", emitDefaultValues: false, maxResponseMessageMb: 0 }),
        grpc.target,
      );
      assert.equal(called.ok, true, JSON.stringify(called.error));
      assert.equal(called.value.statusCode, 0);
      assert.equal(called.value.errorCode, "");
      assert.match(called.value.messageJson, /"hi"/);
    } finally {
      await grpc.stop();
    }
  });

  /** A token of a pairing made now through the routes, approved on the harness's input. */
  async function pairedToken() {
    const { page: p } = await page();
    const token = p.evaluate(async (port) => {
      const asked = await (await fetch(`http://127.0.0.1:${port}/v1/pair`, { method: "POST" })).json();
      const answer = await (await fetch(`http://127.0.0.1:${port}/v1/pair/${asked.pairingId}?wait=1`)).json();
      return answer.token;
    }, harness.port);
    const event = JSON.parse(await harness.lines('{"event":"pairing_requested"'));
    harness.send(`answer ${event.pairing.id} true`);
    const value = await token;
    await tab.close();
    tab = undefined;
    return value;
  }
});

describe("with stand-in agents", () => {
  const running = [];
  async function standin(options) {
    const agent = await startAgentStandin(options);
    running.push(agent);
    return agent;
  }
  /** A stand-in already paired with the page. */
  async function paired(options) {
    const agent = await standin(options);
    agent.paired = true;
    return { agent, storage: { [tokenKey]: agent.token } };
  }
  afterEach(async () => {
    for (const agent of running.splice(0)) await agent.close();
  });

  it("Quelvar Desktop without gRPC or event streams: gRPC refused with its name, a streamed send as a plain call", async () => {
    const { agent, storage } = await paired({ port: free[0], features: ["http"] });
    const { page: p } = await page(storage);
    const grpc = await p.evaluate(() =>
      window.quelvarRoads.executeGrpc({ target: "127.0.0.1:1", serviceName: "demo.Echo", methodName: "Unary", metadata: [], bodyJson: "{}", timeoutMs: 1000, plaintext: true,
        skipTlsVerification: false, useReflection: true, serviceDefinition: "", tlsServerName: "", emitDefaultValues: false, maxResponseMessageMb: 0 }),
    );
    assert.deepEqual(grpc.error, { type: "error", name: "DesktopAgentError", code: "unavailable", text: "Quelvar Desktop on this computer cannot send gRPC yet. Update it, then send the request again." });
    agent.execute = (request) => ({ status: 200, body: { bodyBase64: Buffer.from("data: 1\n\n").toString("base64"), durationMs: 3, headers: [{ name: "content-type", value: "text/event-stream" }], status: "200 OK", statusCode: 200, truncated: false, request } });
    await p.evaluate((url) => window.quelvarRoads.start("plain", { method: "GET", url }), `${peer.url}/events`);
    const { result, batches } = await p.evaluate(() => window.quelvarRoads.settle("plain"));
    assert.equal(result.ok, true, JSON.stringify(result.error));
    assert.deepEqual(batches, []);
    assert.deepEqual(agent.calls().filter((c) => c.startsWith("POST")), ["POST /v1/execute"]);
  });

  it("the command-line agent after an answer that is no JSON: its kind, protocol 0 (outdated, still used), its own dialog text", async () => {
    await standin({ port: free[0] }).then((a) => (a.helloText = "not json"));
    const cli = await standin({ port: free[1], agent: "quelvar-cli", protocol: 0, version: "0.9.0", features: ["http", "sse"] });
    const { page: p } = await page();
    assert.deepEqual((await status(p)).value, { available: true, port: free[1], paired: false, version: "0.9.0", outdated: true, grpc: false, sse: true, kind: "cli", name: "the Quelvar agent" });
    const sent = send(p, { method: "GET", url: `${peer.url}/x` });
    const shown = await pairingDialog(p);
    assert.equal(shown.title, "Allow this web app in the Quelvar agent");
    assert.equal(shown.code, "1234");
    assert.ok(shown.text.startsWith("The Quelvar agent is asking in its terminal"), shown.text);
    cli.approve();
    const outcome = await sent;
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(JSON.parse(outcome.value.bodyText).from, "agent-standin");
    assert.equal(await stored(p), cli.token);
  });

  it("pairing outcomes: denied, expired at the agent, Cancel, a start without a code, 401 once then a new pairing", async () => {
    const agent = await standin({ port: free[0] });
    const { page: p } = await page();
    const failed = async (act) => {
      const sent = send(p, { method: "GET", url: `${peer.url}/x` });
      if (act) {
        await pairingDialog(p);
        await act();
      }
      const outcome = await sent;
      await approvalDialog(p).waitFor({ state: "detached" });
      return outcome.error;
    };
    assert.deepEqual(await failed(() => agent.deny()), { type: "error", name: "DesktopAgentError", code: "denied",
      text: "The request was denied in Quelvar Desktop. To allow this web app later, send the request again and choose Allow there." });
    assert.deepEqual(await failed(() => agent.expire()), { type: "error", name: "DesktopAgentError", code: "expired",
      text: "Nobody answered in Quelvar Desktop in time. Send the request again and choose Allow there." });
    agent.pollMode = "at-once";
    assert.deepEqual(await failed(() => p.getByRole("button", { name: "Cancel" }).click()), { type: "error", name: "DesktopAgentError", code: "cancelled",
      text: "You cancelled the approval in Quelvar Desktop." });
    agent.pollMode = "wait";
    agent.pairStart = { status: 200, body: { pairingId: "x" } };
    assert.deepEqual(await failed(), { type: "error", name: "DesktopAgentError", code: "internal", text: "Quelvar Desktop did not start the approval." });
    agent.pairStart = undefined;

    // A site the agent no longer knows: 401, one new pairing, the same request once more.
    agent.paired = true;
    agent.unauthorized = 1;
    await tab.close();
    const { page: again } = await page({ [tokenKey]: agent.token });
    const sent = send(again, { method: "GET", url: `${peer.url}/again` });
    await pairingDialog(again);
    agent.approve();
    const outcome = await sent;
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.deepEqual(agent.calls().filter((c) => c === "POST /v1/execute"), ["POST /v1/execute", "POST /v1/execute"]);
  });

  it("odd answers: 500 with and without a message, a line that is no JSON, a stream without its result", async () => {
    const { agent, storage } = await paired({ port: free[0] });
    const { page: p } = await page(storage);
    const outcomes = [];
    for (const answer of [{ status: 500, body: { error: { code: "internal", message: "Internal error" } } }, { status: 500, body: "oops" }, { status: 502, body: { error: { code: "request_failed", message: "The request timed out" } } }]) {
      agent.execute = () => answer;
      outcomes.push((await send(p, { method: "GET", url: `${peer.url}/x` })).error);
    }
    assert.deepEqual(outcomes.map((e) => [e.code, e.text]), [
      ["internal", "Internal error"],
      ["internal", "Quelvar Desktop answered 500."],
      ["request_failed", "The request timed out"],
    ]);
    const streamed = async (items) => {
      agent.stream = items;
      await p.evaluate((url) => window.quelvarRoads.start("odd", { method: "GET", url }), `${peer.url}/events`);
      return (await p.evaluate(() => window.quelvarRoads.settle("odd"))).result.error;
    };
    const notJson = await streamed([{ chunk: { atMs: 1, bodyBase64: "" } }, "not json\n"]);
    assert.equal(notJson.name, "SyntaxError");
    assert.deepEqual(await streamed([{ chunk: { atMs: 1, bodyBase64: Buffer.from("data: 1\n\n").toString("base64") } }]), {
      type: "error", name: "DesktopAgentError", code: "internal", text: "Quelvar Desktop ended the call without a response." });
  });
});

describe("with no agent", () => {
  it("execute fails with the way to start one, and disconnect still forgets the token", async (t) => {
    // Looked at now, not only at the start: a program outside this run may have taken one since.
    const freeNow = await freeAgentPorts();
    if (freeNow.length < agentPorts.length) return t.skip(`another program holds agent ports: ${agentPorts.filter((p) => !freeNow.includes(p))}`);
    const { page: p } = await page({ [tokenKey]: "f".repeat(64) });
    const outcome = await p.evaluate((url) => window.quelvarRoads.agent.execute({ method: "GET", url }), `${peer.url}/x`);
    assert.deepEqual(outcome.error, { type: "error", name: "DesktopAgentError", code: "unavailable", text: noAgent });
    assert.equal((await p.evaluate(() => window.quelvarRoads.agent.disconnect())).ok, true);
    assert.equal(await stored(p), null);
  });
});
