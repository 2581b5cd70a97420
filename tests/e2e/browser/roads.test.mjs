// The request roads in Chromium, as a hosted page: the server road's refusal of a private target
// with the way out, the desktop-agent and extension preferences without them, the extension
// road through a stand-in extension, and a server without StreamHttpRequest.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { buildRoadsScript } from "../lib/page-script.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";
import { installExtension } from "../../peers/extension.mjs";
import { startStandin } from "../../standin/standin.mjs";

const serverCannotReach =
  "The Quelvar server cannot reach localhost, your private network or VPN. Open Quelvar Desktop on this computer to send such requests through it, or install the Quelvar browser extension (then reload this page) to send them from this browser.";
const agentMissing =
  'Settings say to send requests through the Desktop Agent, but neither Quelvar Desktop nor the Quelvar agent runs on this computer. Open the desktop app or run "npx @quelvar/cli agent", then send the request again, or switch Settings | Requests back to Auto.';
const extensionMissing =
  "Settings say to send requests from this browser, but the Quelvar browser extension was not found. Install or enable it and reload this page, or switch Settings | Requests back to Auto.";

let run;
let peer;
let script;
let older;
let olderScript;
let tab;
before(async () => {
  run = await startRun();
  peer = await startRequestPeer();
  script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
  older = await startStandin({ streamHttp: false, origins: [run.pageOrigin] });
  olderScript = await buildRoadsScript({ cloudApiUrl: older.apiUrl });
});
after(async () => {
  await run?.close();
  await older?.close();
  await peer?.close();
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function page({ preference, extension = false, roads = script } = {}) {
  tab = await run.open(run.harnessUrl, { storage: preference ? { "quelvar.web.sendVia": preference } : {} });
  let calls;
  if (extension) {
    calls = await installExtension(tab.page.context());
    await tab.page.reload();
  }
  await tab.page.addScriptTag({ content: roads });
  return { page: tab.page, calls };
}

const send = (p, url) => p.evaluate((u) => window.quelvarRoads.send({ method: "GET", url: u }), url);

describe("request roads in Chromium", () => {
  it("auto, no agent, no extension: a private target's refusal ends with the way out", async () => {
    run.standin.reset();
    const { page: p } = await page({ preference: "auto" });
    const outcome = await send(p, "http://printer.local/");
    assert.deepEqual(outcome, { ok: false, error: { type: "error", name: "Error", text: `destination address is not allowed\n\n${serverCannotReach}` } });
    assert.equal(run.standin.callsTo("ExecuteHttpRequest").length, 1);
  });

  it("auto, public target: the server's own failure passes unchanged", async () => {
    run.standin.reset();
    run.standin.fault("ExecuteHttpRequest", { code: "Unavailable", message: "try later", count: 1 });
    const { page: p } = await page();
    const outcome = await send(p, "https://api.example.test/");
    assert.equal(outcome.error.text, "[unavailable] try later");
  });

  it("preference desktop without an agent says so", async () => {
    const { page: p } = await page({ preference: "desktop" });
    const outcome = await send(p, `${peer.url}/plain`);
    assert.deepEqual(outcome.error, { type: "error", name: "DesktopAgentError", code: "unavailable", text: agentMissing });
  });

  it("preference extension without the extension says so", async () => {
    const { page: p } = await page({ preference: "extension" });
    const outcome = await send(p, `${peer.url}/plain`);
    assert.deepEqual(outcome.error, { type: "error", name: "ExtensionError", code: "unavailable", text: extensionMissing });
  });

  it("preference extension with the extension: sent from this browser, no certificate flag", async () => {
    run.standin.reset();
    const { page: p, calls } = await page({ preference: "extension", extension: true });
    const outcome = await send(p, `${peer.url}/plain?via=extension`);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.sentVia, "extension");
    assert.equal(JSON.parse(outcome.value.bodyText).url, "/plain?via=extension");
    const execute = calls.find((c) => c.kind === "execute");
    assert.deepEqual(Object.keys(execute.request).sort(), ["bodyBase64", "followRedirects", "headers", "method", "timeoutMs", "url"]);
    assert.deepEqual(run.standin.callsTo("ExecuteHttpRequest"), []);
  });

  it("auto with the extension: a private target goes through it, events live, Stop after three", async () => {
    const { page: p, calls } = await page({ preference: "auto", extension: true });
    await p.evaluate((u) => window.quelvarRoads.start("s", { method: "GET", url: u }, 3), `${peer.url}/events`);
    const { result, batches } = await p.evaluate(() => window.quelvarRoads.settle("s"));
    assert.equal(result.ok, true, JSON.stringify(result.error));
    assert.equal(result.value.sentVia, "extension");
    assert.equal(result.value.streamStopped, true);
    assert.deepEqual(batches.flatMap((b) => b.events.map((e) => e.data)).slice(0, 3), ["1", "2", "3"]);
    assert.ok(calls.some((c) => c.kind === "cancel"));
  });

  it("a server without StreamHttpRequest: a streamed send still gets the full answer", async () => {
    older.reset();
    const { page: p } = await page({ preference: "server", roads: olderScript });
    await p.evaluate((u) => window.quelvarRoads.start("old", { method: "GET", url: u }), `${peer.url}/plain?via=older`);
    const { result } = await p.evaluate(() => window.quelvarRoads.settle("old"));
    assert.equal(result.ok, true, JSON.stringify(result.error));
    assert.equal(result.value.sentVia, "server");
    assert.equal(JSON.parse(result.value.bodyText).url, "/plain?via=older");
    assert.deepEqual(older.calls.map((c) => c.path.split("/").pop()), ["StreamHttpRequest", "ExecuteHttpRequest"]);
  });
});
