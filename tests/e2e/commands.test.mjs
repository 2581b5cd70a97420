// The program's named commands through the window's bridge.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";

let H;

before(async () => {
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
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
  // A window test's program listens on a port the system picks, off the fixed ones that other
  // checkouts' agent tests hold (the agent's own tests start it on those).
  assert.ok(Number.isInteger(port) && port > 0 && (port < 47811 || port > 47815), `port ${port}`);
  assert.deepEqual(rest, {
    enabled: true,
    error: null,
    builtinOrigins: ["https://app.quelvar.example", "https://staging.quelvar.example"],
    extraOrigins: [],
    pairings: [],
    pending: [],
  });
});

test("a command's argument error has the shell's frame", async () => {
  assert.deepEqual(await H.invoke("cancel_http", {}), {
    ok: false,
    error: "invalid args `callId` for command `cancel_http`: command cancel_http missing required key callId",
    errorType: "string",
  });
});
