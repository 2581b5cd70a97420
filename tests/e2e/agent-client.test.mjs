// The hosted web app in Chromium (at its own origin) and the real desktop program on this
// computer: the first send pairs, with the same code in the page's dialog and the desktop's
// approval dialog; two sends share one pairing; a revoked site pairs again and its request is
// sent once; Cancel and Deny; Disconnect forgets the pairing on both sides.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { buildRoadsScript } from "./lib/page-script.mjs";
import { waitUntil } from "./lib/x11.mjs";
import { appOrigin, startRun } from "./browser/harness.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { agentPorts } from "../peers/agent-standin.mjs";
import { machineLock } from "../lib/machine-lock.mjs";

const tokenKey = "quelvar.web.desktopAgentToken";
const approval = '[aria-labelledby="approval-title"]';
let H, run, script, peer, port, releasePorts;
const pages = [];

before(async () => {
  // The fixed agent ports are shared by every checkout on this machine.
  releasePorts = await machineLock("web-agent-ports");
  peer = await startRequestPeer();
  run = await startRun({ atAppOrigin: true });
  script = await buildRoadsScript({ cloudApiUrl: run.standin.apiUrl });
  H = await Harness.start({ fixedAgentPorts: true });
  await waitUntil("the agent listens", async () => (await H.invoke("web_agent_status")).value?.port != null);
  port = (await H.invoke("web_agent_status")).value.port;
});

after(async () => {
  for (const page of pages) await page.close();
  await H?.stop();
  await run?.close();
  await peer?.close();
  releasePorts?.();
});

/** A page of the hosted app (a fresh context) with the roads; `calls` logs its requests to the agent. */
async function openPage() {
  const tab = await run.open(run.harnessUrl, { storage: { "quelvar.web.sendVia": "desktop" } });
  pages.push(tab);
  const calls = [];
  tab.page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.hostname === "127.0.0.1" && agentPorts.includes(Number(url.port))) calls.push({ method: request.method(), path: url.pathname, port: Number(url.port), authorization: request.headers().authorization });
  });
  tab.page.on("response", (response) => {
    const url = new URL(response.url());
    if (url.hostname === "127.0.0.1" && Number(url.port) === port) calls.push({ answered: response.status(), path: url.pathname });
  });
  await tab.page.addScriptTag({ content: script });
  // Another program's agent on a lower port would be found first, and asked to pair instead.
  const found = await tab.page.evaluate(() => window.quelvarRoads.agent.status(true));
  assert.equal(found.value?.port, port, `the page finds ${JSON.stringify(found)}, not this program's agent on ${port}`);
  return { page: tab.page, calls };
}

const send = (p, path) => p.evaluate((url) => window.quelvarRoads.send({ method: "GET", url }), `${peer.url}${path}`);
const pageDialog = (p) => p.getByRole("dialog", { name: "Allow this web app in Quelvar Desktop" });
const pageCode = async (p) => {
  await pageDialog(p).waitFor();
  return pageDialog(p).getByLabel("Approval code").textContent();
};

/** The desktop's approval dialog as shown: title, code, the focused button, how many; or null. */
function desktopDialog() {
  return H.run(`const all = document.querySelectorAll(args[0]);
    if (all.length === 0) return null;
    const d = all[0];
    return { count: all.length, title: d.querySelector("h2").textContent, text: d.textContent,
      code: d.querySelector("[data-testid=approval-code]").textContent, focused: document.activeElement?.textContent ?? "" };`, approval);
}

async function desktopShows(code) {
  let shown = null;
  await waitUntil(`the desktop shows the code ${code}`, async () => (shown = await desktopDialog())?.code === code);
  return shown;
}

const answer = (choice) => H.click(`${approval} button${choice === "allow" ? ".primary" : ":not(.primary)"}`);

function pairings() {
  const file = join(H.user.dirs.config, "com.movrane.desktop", "web-agent.json");
  return JSON.parse(readFileSync(file, "utf8")).pairings.map((p) => p.origin);
}

test("the first send pairs: the same code on both sides, Allow focused, then sent through the desktop", async () => {
  const { page: p, calls } = await openPage();
  const sent = send(p, "/plain?n=1");
  const code = await pageCode(p);
  assert.match(code, /^\d{4}$/);
  const shown = await desktopShows(code);
  assert.equal(shown.title, "Allow app.quelvar.example to send requests from this computer?");
  assert.ok(shown.text.includes("The Quelvar web app at https://app.quelvar.example wants to send requests through Quelvar Desktop."), shown.text);
  assert.equal(shown.focused, "Allow");
  assert.equal(shown.count, 1);
  await answer("allow");
  const outcome = await sent;
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(outcome.value.sentVia, "desktop");
  assert.equal(JSON.parse(outcome.value.bodyText).url, "/plain?n=1");
  assert.match(await p.evaluate((key) => localStorage.getItem(key), tokenKey), /^[0-9a-f]{64}$/);
  assert.deepEqual(pairings(), [appOrigin]);
  await pageDialog(p).waitFor({ state: "detached" });
  assert.equal(await desktopDialog(), null);
  assert.ok(calls.some((c) => c.path.startsWith("/v1/pair/")), "the page polled for the answer");
});

let second;
test("two sends at once without a token: one pairing, one dialog on each side, both sent", async () => {
  second = await openPage();
  const { page: p, calls } = second;
  const both = p.evaluate((base) => Promise.all([1, 2].map((n) => window.quelvarRoads.send({ method: "GET", url: `${base}/plain?both=${n}` }))), peer.url);
  const code = await pageCode(p);
  const shown = await desktopShows(code);
  assert.equal(shown.count, 1);
  assert.equal(await pageDialog(p).count(), 1);
  assert.equal((await H.invoke("web_agent_status")).value.pending.length, 1);
  await answer("allow");
  const outcomes = await both;
  assert.deepEqual(outcomes.map((o) => [o.ok, o.value?.sentVia]), [[true, "desktop"], [true, "desktop"]]);
  assert.equal(calls.filter((c) => c.method === "POST" && c.path === "/v1/pair" && !c.answered).length, 1);
});

test("a revoked site gets 401, pairs again, and its request reaches the peer once", async () => {
  const { page: p, calls } = second;
  // Fresh: the agent still accepts the page's token, so the next send tries it.
  assert.equal((await p.evaluate(() => window.quelvarRoads.agent.status(true))).value.paired, true);
  const revoked = await H.invoke("web_agent_revoke", { origin: appOrigin });
  assert.deepEqual(revoked.value.pairings, []);
  const sent = send(p, "/plain?after=revoke");
  await desktopShows(await pageCode(p));
  await answer("allow");
  const outcome = await sent;
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  assert.equal(peer.log.filter((entry) => entry.url === "/plain?after=revoke").length, 1);
  assert.deepEqual(calls.filter((c) => c.path === "/v1/execute" && c.answered).map((c) => c.answered).slice(-2), [401, 200]);
  assert.deepEqual(pairings(), [appOrigin]);
});

test("Cancel in the page and Deny in the desktop fail the send with their own codes", async () => {
  const { page: p } = await openPage();
  const cancelled = send(p, "/plain?cancel");
  await desktopShows(await pageCode(p));
  await pageDialog(p).getByRole("button", { name: "Cancel" }).click();
  assert.deepEqual((await cancelled).error, { type: "error", name: "DesktopAgentError", code: "cancelled", text: "You cancelled the approval in Quelvar Desktop." });

  // The site asks again: its new request replaces the old one in the desktop's dialog.
  const denied = send(p, "/plain?deny");
  const code = await pageCode(p);
  assert.equal((await desktopShows(code)).count, 1);
  await answer("deny");
  assert.deepEqual((await denied).error, {
    type: "error", name: "DesktopAgentError", code: "denied",
    text: "The request was denied in Quelvar Desktop. To allow this web app later, send the request again and choose Allow there.",
  });
  assert.equal(peer.log.filter((entry) => entry.url === "/plain?cancel" || entry.url === "/plain?deny").length, 0);
});

test("Disconnect forgets the pairing at the desktop and the token in the page", async () => {
  const { page: p, calls } = second;
  const token = await p.evaluate((key) => localStorage.getItem(key), tokenKey);
  const outcome = await p.evaluate(() => window.quelvarRoads.agent.disconnect());
  assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
  const deletes = calls.filter((c) => c.method === "DELETE" && !c.answered);
  assert.deepEqual(deletes.map((c) => [c.path, c.port, c.authorization]), [["/v1/pair", port, `Bearer ${token}`]]);
  assert.deepEqual(pairings(), []);
  assert.equal(await p.evaluate((key) => localStorage.getItem(key), tokenKey), null);
});
