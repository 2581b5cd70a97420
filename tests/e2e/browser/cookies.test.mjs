// Cookies and redirects in Chromium, as a hosted page: the login chain through the workspace's
// jar on the server road and on the extension road, every hop reaching its road with redirects
// disabled; the change counter's reset at sign-out.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { buildRoadsScript } from "../lib/page-script.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";
import { installExtension } from "../../peers/extension.mjs";

let run;
let peer;
let script;
let tab;
before(async () => {
  run = await startRun();
  peer = await startRequestPeer();
  script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
});
after(async () => {
  await run?.close();
  await peer?.close();
});
beforeEach(() => {
  peer.log.length = 0;
  run.standin.reset();
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function page(preference, { extension = false } = {}) {
  tab = await run.open(run.harnessUrl, { storage: { "quelvar.web.sendVia": preference } });
  let calls;
  if (extension) {
    calls = await installExtension(tab.page.context());
    await tab.page.reload();
  }
  await tab.page.addScriptTag({ content: script });
  return { p: tab.page, calls };
}

const login = () => ({
  method: "POST",
  url: `${peer.url}/login`,
  headers: [{ name: "Content-Type", value: "application/x-www-form-urlencoded" }],
  bodyText: "a=1",
});
const seen = () => peer.log.map((e) => ({ method: e.method, path: e.path, cookie: e.headers.cookie, type: e.headers["content-type"], body: e.body }));
const loginLog = [
  { method: "POST", path: "/login", cookie: undefined, type: "application/x-www-form-urlencoded", body: "a=1" },
  { method: "GET", path: "/home", cookie: "sid=1", type: undefined, body: "" },
];

describe("cookies in Chromium", () => {
  it("the server road: each hop an ExecuteHttpRequest with redirects disabled", async () => {
    const { p } = await page("server");
    const outcome = await p.evaluate((input) => window.quelvarRoads.cookieSend("w", input), login());
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.result.statusCode, 200);
    assert.equal(outcome.value.result.sentVia, "server");
    assert.deepEqual(seen(), loginLog);
    assert.deepEqual(run.standin.callsTo("ExecuteHttpRequest").map((c) => c.request.disableRedirects), [true, true]);
  });

  it("the extension road: each hop an execute message that does not follow redirects", async () => {
    const { p, calls } = await page("extension", { extension: true });
    const outcome = await p.evaluate((input) => window.quelvarRoads.cookieSend("w", input), login());
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.result.sentVia, "extension");
    assert.deepEqual(seen(), loginLog);
    assert.deepEqual(calls.filter((c) => c.kind === "execute").map((c) => c.request.followRedirects), [false, false]);
    assert.deepEqual(run.standin.callsTo("ExecuteHttpRequest"), []);
  });
});
