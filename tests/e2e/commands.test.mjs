// The program's named commands through the window's bridge.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { machineLock } from "../lib/machine-lock.mjs";

let H;

// The fixed agent ports are shared by every checkout on this machine.
let releasePorts;
before(async () => {
  releasePorts = await machineLock("web-agent-ports");
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  releasePorts?.();
});

test("install_source answers null in a plain test home", async () => {
  assert.deepEqual(await H.invoke("install_source"), { ok: true, value: null });
});

test("web_agent_status ignores the page's agent and app and answers the agent's status", async () => {
  // The window program starts the listener at launch as a task; until it has bound, neither a
  // port nor an error is known.
  let answer;
  for (let i = 0; i < 200; i++) {
    answer = await H.invoke("web_agent_status", { agent: 5, app: "x" });
    assert.equal(answer.ok, true, JSON.stringify(answer));
    if (answer.value.port !== null || answer.value.error !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const { port, ...rest } = answer.value;
  // Its port depends on what is free on this machine.
  assert.ok(port === null || (port >= 47811 && port <= 47815), `port ${port}`);
  assert.deepEqual(rest, {
    enabled: true,
    error: rest.error,
    builtinOrigins: ["https://app.quelvar.example", "https://staging.quelvar.example"],
    extraOrigins: [],
    pairings: [],
    pending: [],
  });
  assert.equal(port === null, rest.error !== null, "a port or the start error");
});

test("a command's argument error has the shell's frame", async () => {
  assert.deepEqual(await H.invoke("cancel_http", {}), {
    ok: false,
    error: "invalid args `callId` for command `cancel_http`: command cancel_http missing required key callId",
    errorType: "string",
  });
});
