// The program's named commands through the window's bridge.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { createServer } from "node:net";
import { Harness } from "./lib/harness.mjs";

let H;
let chosenPort;

/** A port the system picked for a listener closed at once. */
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

before(async () => {
  // A window test's program is told which ports its agent may take, never the machine's fixed ones.
  chosenPort = await freePort();
  H = await Harness.start({ env: { QUELVAR_TEST_AGENT_PORTS: String(chosenPort) } });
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
  assert.equal(port, chosenPort);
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
