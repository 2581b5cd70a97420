// Request authorization in Chromium, as a hosted page: "Get new access token" with client
// credentials through the server road to a loopback OAuth 2 server, and the authorization-code
// grant refused because a page cannot listen on a loopback port.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { buildRoadsScript } from "../lib/page-script.mjs";
import { startOAuthPeer } from "../../peers/oauth_peer.mjs";

let run;
let oauth;
let script;
let tab;
before(async () => {
  run = await startRun();
  oauth = await startOAuthPeer();
  script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
});
after(async () => {
  await run?.close();
  await oauth?.close();
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function page() {
  tab = await run.open(run.harnessUrl, { storage: { "quelvar.web.sendVia": "server" } });
  await tab.page.addScriptTag({ content: script });
  return tab.page;
}

const settings = (patch) => ({
  grantType: "client_credentials",
  tokenUrl: `${oauth.url}/token`,
  clientId: "cid",
  clientSecret: "csecret",
  scope: "read write",
  audience: "",
  username: "",
  password: "",
  clientAuth: "basic",
  authUrl: `${oauth.url}/authorize`,
  callbackUrl: "http://127.0.0.1:8765/callback",
  usePkce: true,
  refreshToken: "",
  expiresAt: 0,
  ...patch,
});

describe("OAuth 2 token in Chromium", () => {
  it("client credentials through the server road", async () => {
    oauth.reset();
    run.standin.reset();
    const p = await page();
    const outcome = await p.evaluate((s) => window.quelvarRoads.getToken(s), settings());
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.bearerToken, "at-1");
    const [call] = run.standin.callsTo("ExecuteHttpRequest");
    assert.equal(call.request.disableRedirects, true);
    assert.equal(call.request.method, "POST");
    const [token] = oauth.log.filter((e) => e.path === "/token");
    assert.equal(token.body, "grant_type=client_credentials&scope=read+write");
    assert.equal(token.headers.authorization, `Basic ${Buffer.from("cid:csecret").toString("base64")}`);
  });

  it("the authorization-code grant is refused and nothing is sent", async () => {
    oauth.reset();
    run.standin.reset();
    const p = await page();
    const outcome = await p.evaluate((s) => window.quelvarRoads.getToken(s), settings({ grantType: "authorization_code" }));
    assert.deepEqual(outcome.error, {
      type: "error",
      name: "Error",
      text: "The authorization code grant needs the desktop app or an IDE plugin (it listens on a loopback port).",
    });
    assert.deepEqual(oauth.log, []);
    assert.deepEqual(run.standin.callsTo("ExecuteHttpRequest"), []);
  });
});
