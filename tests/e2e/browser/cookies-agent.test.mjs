// Cookies through the local agent in Chromium, as the hosted web app at its own origin: the login
// chain through the workspace's jar with preference "desktop", paired with the real agent
// (build/agent-test-harness on a free fixed port), every hop an agent request that does not follow
// redirects. The agent uses the fixed ports, held under the machine-wide lock.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { buildRoadsScript } from "../lib/page-script.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";
import { agentPorts, freeAgentPorts } from "../../peers/agent-standin.mjs";
import { startHarness } from "../../web_agent/agent-harness.mjs";
import { machineLock } from "../../lib/machine-lock.mjs";

let run, script, peer, harness, dir, tab, releasePorts;
before(async () => {
  // The fixed agent ports are shared by every checkout on this machine.
  releasePorts = await machineLock("web-agent-ports");
  run = await startRun({ atAppOrigin: true });
  script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
  peer = await startRequestPeer();
  const free = await freeAgentPorts();
  assert.ok(free.length >= 1, "no agent port is free: run this suite alone");
  dir = mkdtempSync(join(tmpdir(), "agent-cookies-"));
  harness = await startHarness(dir, { ports: [free[0]] });
});
after(async () => {
  await tab?.close();
  await harness?.stop();
  await run?.close();
  await peer?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
  releasePorts?.();
});

describe("cookies through the Desktop Agent", () => {
  it("the login chain: each hop an agent execution with redirects disabled, the cookie sent on", async () => {
    tab = await run.open(run.harnessUrl, { storage: { "quelvar.web.sendVia": "desktop" } });
    const executions = [];
    tab.page.on("request", (request) => {
      const url = new URL(request.url());
      if (url.hostname === "127.0.0.1" && agentPorts.includes(Number(url.port)) && url.pathname.startsWith("/v1/execute")) {
        executions.push(JSON.parse(request.postData() ?? "{}"));
      }
    });
    await tab.page.addScriptTag({ content: script });
    const status = await tab.page.evaluate(() => window.quelvarRoads.agent.status(true));
    assert.equal(status.value?.port, harness.port, `another agent answers first: ${JSON.stringify(status)}`);
    const input = {
      method: "POST",
      url: `${peer.url}/login`,
      headers: [{ name: "Content-Type", value: "application/x-www-form-urlencoded" }],
      bodyText: "a=1",
    };
    const sent = tab.page.evaluate((x) => window.quelvarRoads.cookieSend("w", x), input);
    // A send that ends before the agent asks to pair shows why, instead of waiting for ever.
    const early = sent.then((o) => {
      throw new Error(`the send ended before any pairing request: ${JSON.stringify(o)}`);
    });
    const event = JSON.parse(await Promise.race([harness.lines('{"event":"pairing_requested"'), early]));
    harness.send(`answer ${event.pairing.id} true`);
    const outcome = await sent;
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.result.sentVia, "desktop");
    assert.equal(outcome.value.result.statusCode, 200);
    assert.deepEqual(
      peer.log.map((e) => ({ method: e.method, path: e.path, cookie: e.headers.cookie, type: e.headers["content-type"], body: e.body })),
      [
        { method: "POST", path: "/login", cookie: undefined, type: "application/x-www-form-urlencoded", body: "a=1" },
        { method: "GET", path: "/home", cookie: "sid=1", type: undefined, body: "" },
      ],
    );
    assert.deepEqual(executions.map((e) => e.disableRedirects), [true, true]);
  });
});
