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

test("web_agent_status ignores the page's agent and app and is not available yet", async () => {
  assert.deepEqual(await H.invoke("web_agent_status", { agent: 5, app: "x" }), {
    ok: false,
    error: "Command web_agent_status is not available in this build",
    errorType: "string",
  });
});

test("a command's argument error has the shell's frame", async () => {
  assert.deepEqual(await H.invoke("cancel_http", {}), {
    ok: false,
    error: "invalid args `callId` for command `cancel_http`: command cancel_http missing required key callId",
    errorType: "string",
  });
});
