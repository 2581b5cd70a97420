// The script sandbox in Debian's Chromium, in the hosted build: the module worker and its .wasm as
// the build emits them, isolation from the page, Stop while a unit loops (the page answering
// meanwhile), the page's watchdog over a worker that never answers, and a fresh worker after each.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { startRun } from "./harness.mjs";

const pagePath = "src/run/scripts/testing/index.html";
const globalsList = JSON.parse(readFileSync(new URL("../../../ui/src/run/scripts/testing/globals.json", import.meta.url), "utf8"));
const secretToken = "session-token-7f3a9c";
let run;
let opened;

before(async () => {
  run = await startRun({ pages: { scripts: pagePath } });
  opened = await run.open(`${run.pageOrigin}/${pagePath}`, { storage: { "quelvar.session": JSON.stringify({ token: secretToken }) } });
  await opened.page.waitForFunction(() => window.quelvarScripts?.ready === true);
});

after(async () => {
  await opened?.close();
  await run?.close();
});

const request = { bodyMode: "raw", bodyRaw: "", headers: [], method: "GET", url: "http://127.0.0.1:9/" };

function runPhase(code, { phase = "preRequest", stopAfterMs, environmentVariables = {} } = {}) {
  return opened.page.evaluate(
    ([phase, code, request, stopAfterMs, environmentVariables]) =>
      window.quelvarScripts.run(
        phase,
        { settings: window.quelvarScripts.ownScripts(phase, code), requestName: "Probe", globals: {}, environmentVariables, request },
        { stopAfterMs },
      ),
    [phase, code, request, stopAfterMs, environmentVariables],
  );
}

const probeNames = ["window", "self", "document", "localStorage", "sessionStorage", "indexedDB", "caches", "fetch", "XMLHttpRequest", "WebSocket", "importScripts", "postMessage", "navigator", "location", "webkit", "__QUELVAR_HOST__"];

describe("the script sandbox in Chromium", () => {
  it("runs a phase in its worker with the engine's modules", async () => {
    const result = await runPhase('pm.environment.set("h", require("crypto-js").SHA256("abc").toString()); pm.request.headers.add("X-A", "1")', {
      environmentVariables: { keep: "1" },
    });
    assert.equal(result.ok, true, result.error?.message);
    assert.deepEqual(result.output.environmentVariables, { keep: "1", h: "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" });
    assert.deepEqual(result.output.request.headers, [{ name: "X-A", value: "1" }]);
  });

  it("reaches nothing of the page", async () => {
    const code = `pm.request.headers.add("X-Probe", ${JSON.stringify(probeNames)}.map((n) => typeof globalThis[n]).join(","));
pm.request.headers.add("X-Globals", JSON.stringify(Object.getOwnPropertyNames(globalThis).sort()));
console.log(Object.getOwnPropertyNames(globalThis).map((n) => { try { return String(globalThis[n]) } catch (e) { return "" } }).join(" "));`;
    const result = await runPhase(code);
    assert.equal(result.ok, true, result.error?.message);
    const headers = Object.fromEntries(result.output.request.headers.map((h) => [h.name, h.value]));
    assert.equal(headers["X-Probe"], Array(16).fill("undefined").join(","));
    assert.deepEqual(JSON.parse(headers["X-Globals"]), globalsList);
    // The page does hold the token and the globals the probe looked for.
    assert.deepEqual(await opened.page.evaluate(() => [typeof localStorage, typeof fetch, localStorage.getItem("quelvar.session")]), [
      "object",
      "function",
      JSON.stringify({ token: secretToken }),
    ]);
    assert.ok(!JSON.stringify(result).includes(secretToken));
  });

  it("stops a looping unit at once while the page answers; the next phase gets a fresh worker", async () => {
    const looping = runPhase("while (true) {}", { stopAfterMs: 300 });
    // The page's own thread is free while the unit loops.
    assert.equal(await opened.page.evaluate(() => 6 * 7), 42);
    const stopped = await looping;
    assert.equal(stopped.ok, false);
    assert.equal(stopped.error.name, "ScriptRuntimeError");
    assert.equal(stopped.error.message, "Pre-request script failed in Request: Probe: The script was stopped.\n\n  1 | while (true) {}");
    assert.deepEqual(stopped.lines.map((l) => l.message), ["Run pre-request script"]);
    const next = await runPhase('pm.environment.set("after", "stop")');
    assert.deepEqual(next.output?.environmentVariables, { after: "stop" });
  });

  it("ends a worker that never answers by the deadline plus the grace", async () => {
    const result = await opened.page.evaluate(
      ([request]) => window.quelvarScripts.silentWorker("postResponse", { settings: window.quelvarScripts.ownScripts("postResponse", "pm.test('x', () => {})"), requestName: "Quiet", globals: {}, environmentVariables: {}, request }, 100, 100),
      [request],
    );
    assert.equal(result.ok, false);
    assert.equal(result.error.cause, "The script ran longer than 0.1 seconds.");
    assert.equal(result.error.scope, "Request: Quiet");
  });
});
