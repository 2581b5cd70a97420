// Sending from the request editor in Chromium against the stand-in and the recording request peer
// (the server road): the answer shown with its status line and console line, Mod Enter, live events
// with Stop, refusals before the send, error statuses and a closed port, binary bodies and their
// download name, and an HTML answer carrying script that stays text.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

let run;
let peer;
let tab;
let closedPort;
before(async () => {
  [run, peer] = await Promise.all([startRun(), startRequestPeer()]);
  closedPort = await new Promise((done) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
});
after(async () => {
  await run?.close();
  await peer?.close();
});
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
  peer.log.length = 0;
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);

let made = 0;
/** A stored request in a fresh collection, opened in the editor. */
async function openRequest(url, settings = {}, others = []) {
  made += 1;
  const { collection } = await as("CreateCollection", { ...org, name: `Shop ${made}` });
  const { request } = await as("SaveRequest", {
    request: { collectionId: collection.id, name: "Probe", method: "GET", url, settingsJson: JSON.stringify(settings) },
    client: "web",
  });
  for (const other of others) {
    const saved = await as("SaveRequest", { request: { collectionId: collection.id, method: "GET", settingsJson: "{}", ...other }, client: "web" });
    other.id = saved.request.id;
  }
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord({}), "quelvar.web.sendVia": "server" } });
  const page = tab.page;
  await page.waitForSelector(".collections[data-loaded=true]");
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${request.id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${request.id}"]`);
  return page;
}

const send = (page) => page.getByRole("button", { name: "Send", exact: true }).click();
const statusLine = (page) => page.locator(".collections-status").textContent();
const headline = (page) => page.locator(".response-headline").textContent();
const waitDone = (page) => page.waitForSelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])');
const issues = (page) => page.evaluate(() => [...document.querySelectorAll(".diagnostics-drawer [data-level]")].map((e) => e.textContent));

describe("Send in the browser", () => {
  it("sends a GET through the server road and shows the answer", async () => {
    const page = await openRequest(`${peer.url}/echo`);
    await send(page);
    await waitDone(page);
    assert.equal(await headline(page), "Request finished successfully");
    assert.equal(await statusLine(page), "Request finished successfully.");
    assert.equal(peer.log.length, 1);
    assert.equal(peer.log[0].headers["user-agent"], "Quelvar");
    const calls = [...run.standin.callsTo("StreamHttpRequest"), ...run.standin.callsTo("ExecuteHttpRequest")];
    assert.equal(calls.length, 1);
    assert.match(await page.locator(".response-summary").textContent(), /^200 OK \d+ ms · \d+ B$/);
    assert.match(await page.locator(".response-text").textContent(), /"path": "\/echo"/);
    // The answer is brought into view below the editor.
    assert.ok(await page.locator(".response-headline").evaluate((e) => e.getBoundingClientRect().top < window.innerHeight - 150));
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-send-answer.png` });
    await page.getByRole("tab", { name: "Timeline" }).click();
    assert.equal(await page.locator(".timeline-status").textContent(), "HTTP/1.1 200 OK");
    assert.equal(await page.locator(".timeline-request").textContent(), `GET ${peer.url}/echo`);
    assert.match(await page.locator(".timeline-headers").first().textContent(), /^User-Agent: Quelvar$/m);
    assert.deepEqual(await page.locator(".timeline-logs li > span:first-child").allTextContents(), [
      "Protocol: HTTP. Headers: 1. Body mode: raw/JSON. Variables: none.",
      (await page.locator(".timeline-logs li > span:first-child").nth(1).textContent()).match(/^200 OK · \d+ ms · \d+ B$/)?.[0] ?? "no status line",
    ]);
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-send-timeline.png` });
  });

  it("Mod Enter sends from the URL field", async () => {
    const page = await openRequest(`${peer.url}/status/201`);
    await page.getByRole("textbox", { name: "URL", exact: true }).focus();
    await page.keyboard.press("Control+Enter");
    await waitDone(page);
    assert.equal(await page.locator(".response-status").textContent(), "201 Created");
    assert.equal(peer.log.length, 1);
  });

  it("shows events one second apart as they come; Stop keeps them", async () => {
    const page = await openRequest(`${peer.url}/ticks`);
    await send(page);
    await page.getByText("Streaming: 1 event(s) so far. Stop ends the stream and keeps them.").waitFor();
    await page.getByText("Streaming: 2 event(s) so far. Stop ends the stream and keeps them.").waitFor();
    await page.locator(".response-head").getByRole("button", { name: "Stop" }).click();
    await page.getByText(/^\d+ event\(s\), stopped by you$/).waitFor();
    const rows = await page.locator(".response-event").evaluateAll((list) =>
      list.map((row) => [row.querySelector(".event-at").textContent, row.querySelector(".event-name").textContent, row.querySelector(".event-data").textContent]),
    );
    assert.ok(rows.length >= 2);
    assert.deepEqual(rows.slice(0, 2).map(([, name, data]) => [name, data]), [
      ["message", "tick 1"],
      ["message", "tick 2"],
    ]);
    for (const [at] of rows) assert.match(at, /^\+\d+ ms$/);
    assert.equal(await page.getByRole("button", { name: "Send", exact: true }).isEnabled(), true);
  });

  it("keeps each answer with its tab: another tab shows its own, a second Send waits for the running one", async () => {
    const other = { name: "Other", url: `${peer.url}/status/202` };
    const page = await openRequest(`${peer.url}/ticks?every=300`, {}, [other]);
    const first = await page.locator(".request-body").getAttribute("data-request");
    await send(page);
    await page.locator(".response-events-count").filter({ hasText: /^Streaming: [1-9]\d* event/ }).waitFor();
    // The other request's tab has no answer, and Send waits for the running one.
    await page.locator(`.tree-row[data-node-id="${other.id}"] .tree-label`).click();
    await page.waitForSelector(`.request-body[data-request="${other.id}"]`);
    assert.equal(await headline(page), "No response yet");
    assert.equal(await page.locator(".response-events").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Send", exact: true }).isDisabled(), true);
    // Back on the first tab the stream is still live; Stop ends it there.
    await page.locator(".request-tab button[role=tab]").first().click();
    await page.waitForSelector(`.request-body[data-request="${first}"]`);
    await page.locator(".response-head").getByRole("button", { name: "Stop" }).click();
    await page.getByText(/^\d+ event\(s\), stopped by you$/).waitFor();
    await page.locator(".request-tab button[role=tab]").nth(1).click();
    await send(page);
    await waitDone(page);
    assert.equal(await page.locator(".response-status").textContent(), "202 Accepted");
    await page.locator(".request-tab button[role=tab]").first().click();
    await page.getByText(/^\d+ event\(s\), stopped by you$/).waitFor();
  });

  it("refuses an unresolved variable before sending", async () => {
    const page = await openRequest("{{nohost}}/x", { http: { options: { resolveVariablesBeforeSend: true, followRedirects: true, validateTlsCertificates: true, saveResponseHistory: false } } });
    await send(page);
    await waitDone(page);
    assert.equal(await statusLine(page), "Request returned a client error.");
    assert.equal(await page.locator(".response-status").textContent(), "400 Missing environment variable");
    assert.deepEqual(JSON.parse(await page.locator(".response-text").textContent()), { error: "unresolved_variables", detail: "Missing variables: {{nohost}}" });
    await page.getByRole("tab", { name: /^Issues/ }).click();
    assert.match((await issues(page)).join("\n"), /MISSING_ENVIRONMENT_VARIABLE/);
    assert.equal(peer.log.length, 0);
  });

  for (const [path, head, code] of [
    ["/status/404", "Request returned a client error", "HTTP_CLIENT_ERROR"],
    ["/status/503", "Server failed to process the request", "HTTP_SERVER_ERROR"],
  ]) {
    it(`${path} shows "${head}" and raises ${code}`, async () => {
      const page = await openRequest(`${peer.url}${path}`);
      await send(page);
      await waitDone(page);
      assert.equal(await headline(page), head);
      await page.getByRole("tab", { name: /^Issues/ }).click();
      assert.match((await issues(page)).join("\n"), new RegExp(code));
    });
  }

  it("a closed port fails before an answer", async () => {
    const page = await openRequest(`http://127.0.0.1:${closedPort}/x`);
    await send(page);
    await waitDone(page);
    assert.equal(await headline(page), "Request failed before a response was received");
    await page.getByText("See the console for the error.").waitFor();
    await page.getByRole("tab", { name: /^Issues/ }).click();
    assert.match((await issues(page)).join("\n"), /HTTP_EXECUTION_FAILED/);
  });

  it("shows text labelled as bytes and a body starting with NUL as binary; gzip downloads as report.gz", async () => {
    let page = await openRequest(`${peer.url}/octet-text`);
    await send(page);
    await page.getByText("Binary response").waitFor();
    assert.match(await page.locator(".response-binary-title").textContent(), /application\/octet-stream · 35 B/);
    await tab.close();
    page = await openRequest(`${peer.url}/nul`);
    await send(page);
    await page.getByText("Binary response").waitFor();
    assert.match(await page.locator(".response-hex").textContent(), /^00000000 {2}00 61 66/);
    await tab.close();
    page = await openRequest(`${peer.url}/files/report`);
    await send(page);
    await page.getByText("Binary response").waitFor();
    const download = page.waitForEvent("download");
    await page.locator(".response-binary").getByRole("button", { name: "Download" }).click();
    assert.equal((await download).suggestedFilename(), "report.gz");
  });

  it("an HTML answer carrying script shows as text and runs nothing", async () => {
    const page = await openRequest(`${peer.url}/html-script`);
    await send(page);
    await waitDone(page);
    assert.match(await page.locator(".response-text").textContent(), /onerror="window.__pwned=1"/);
    assert.equal(await page.locator(".response-panel img").count(), 0);
    assert.equal(await page.locator(".response-panel script").count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });
});
