// For the browser suites of the local agents: the machine-wide lock of the fixed agent ports, one
// run serving the hosted web app at its own origin with the roads script, a request peer, the
// agent ports free at the start, pages of that run with the roads, and a wait that polls.
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { buildRoadsScript } from "../lib/page-script.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";
import { freeAgentPorts } from "../../peers/agent-standin.mjs";
import { machineLock } from "../../lib/machine-lock.mjs";

export async function startAgentRun() {
  // The fixed agent ports are shared by every checkout on this machine.
  const releasePorts = await machineLock("web-agent-ports");
  const run = await startRun({ atAppOrigin: true });
  const script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
  const peer = await startRequestPeer();
  const free = await freeAgentPorts();
  assert.ok(free.length >= 2, `only ${free.length} of the agent ports are free: run this suite alone`);
  return {
    run,
    peer,
    free,
    /** A fresh page (the harness page, or with `app` the interface's own, styled) with the roads. */
    async open(storage = {}, { app = false } = {}) {
      const tab = await run.open(app ? `${run.pageOrigin}/` : run.harnessUrl, { storage });
      await tab.page.addScriptTag({ content: script });
      assert.equal(await tab.page.evaluate(() => location.origin), "https://app.quelvar.example");
      return tab;
    },
    async close() {
      await run.close();
      await peer.close();
      releasePorts();
    },
  };
}

/** Polls `check` (which may be async) until it gives a truthy value, which it returns; 20 s guard against hangs. */
export async function waitFor(check, what) {
  const limit = Date.now() + 20_000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > limit) throw new Error(`timed out waiting until ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
