// What a user keeps of the answers, in Chromium against the stand-in and the recording request
// peer (the server road): the saved response history in the drawer and the Timeline, a HAR export
// read back, "Save as example" with the Example responses section, and the workspace's cookie jar
// with its line, the "Cookies" dialog and the cookie sent with the next request.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

let run;
let peer;
let tab;
const scratch = mkdtempSync(join(tmpdir(), "quelvar-responses-"));
before(async () => {
  [run, peer] = await Promise.all([startRun(), startRequestPeer()]);
});
after(async () => {
  await run?.close();
  await peer?.close();
  rmSync(scratch, { recursive: true, force: true });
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
const historyKey = `quelvar:http-response-history:org-demo:${demoWorkspace.id}`;
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);
const shot = (page, name) => page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-${name}.png`, fullPage: true });

let made = 0;
/** A stored request in a fresh collection, opened in the editor. */
async function openRequest(url, http = {}) {
  made += 1;
  const { collection } = await as("CreateCollection", { ...org, name: `Kept ${made}` });
  const { request } = await as("SaveRequest", {
    request: { collectionId: collection.id, name: "Probe", method: "GET", url, settingsJson: JSON.stringify({ http }) },
    client: "web",
  });
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord({}), "quelvar.web.sendVia": "server" } });
  const page = tab.page;
  await page.waitForSelector(".collections[data-loaded=true]");
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${request.id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${request.id}"]`);
  return { page, request };
}

/** Sends and waits until the peer has seen `count` requests and the panel has the answer. */
async function send(page, count) {
  await page.getByRole("button", { name: "Send", exact: true }).click();
  await until(() => peer.log.length >= count, `request ${count} at the peer`);
  await page.waitForSelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])');
}

async function until(check, what) {
  for (let i = 0; i < 400; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`waited in vain for ${what}`);
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), historyKey);

describe("the saved response history", () => {
  it("26 sends with the option on leave 25 entries, newest first, in the drawer and the Timeline", async () => {
    const { page } = await openRequest(`${peer.url}/echo`, { options: { saveResponseHistory: true } });
    for (let n = 1; n <= 26; n += 1) {
      await send(page, n);
      await until(async () => (await stored(page))?.length === Math.min(n, 25), `history entry ${n}`);
    }
    const entries = await stored(page);
    const times = entries.map((e) => Date.parse(e.timestamp));
    assert.deepEqual(times, [...times].sort((a, b) => b - a));
    assert.ok(entries.every((e) => e.method === "GET" && e.url === `${peer.url}/echo` && e.statusCode === 200 && e.id !== ""));
    await page.locator('[data-drawer-tab="Network"]').click();
    assert.equal(await page.locator(".drawer-table tbody tr").count(), 25);
    await page.locator('.response-panel [data-tab="Timeline"]').click();
    assert.equal(await page.locator(".timeline-history li").count(), 25);
    await shot(page, "response-timeline");
    await page.getByRole("button", { name: "Clear Timeline" }).click();
    assert.equal(await stored(page), null);
    await page.getByText(/^No network entries yet\./).waitFor();
  });

  it("keeps nothing while the option is off", async () => {
    const { page } = await openRequest(`${peer.url}/echo`);
    await send(page, 1);
    assert.equal(await stored(page), null);
  });
});

describe("HAR export", () => {
  it("downloads one entry with the Authorization value held back; the Timeline masks it too", async () => {
    // A route that does not echo the request, so the body holds no copy of the header.
    const { page } = await openRequest(`${peer.url}/cookies?a=1`, { headers: [{ key: "Authorization", value: "Bearer abcdefghijkl", enabled: true }] });
    await send(page, 1);
    assert.equal(peer.log[0].headers.authorization, "Bearer abcdefghijkl");
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Export HAR" }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^response-\d{8}-\d{6}\.har$/);
    const path = join(scratch, file.suggestedFilename());
    await file.saveAs(path);
    const text = readFileSync(path, "utf8");
    assert.ok(!text.includes("abcdefghijkl") && !text.includes("sid=abc123"));
    const har = JSON.parse(text);
    assert.deepEqual(har.log.creator, { name: "Quelvar", version: "1" });
    assert.equal(har.log.entries.length, 1);
    const [entry] = har.log.entries;
    assert.equal(entry.request.httpVersion, "HTTP/1.1");
    assert.deepEqual(entry.request.headers.find((h) => h.name === "Authorization"), { name: "Authorization", value: "••••••" });
    assert.deepEqual(entry.request.queryString, [{ name: "a", value: "1" }]);
    assert.equal(entry.response.status, 200);
    assert.deepEqual(entry.response.headers.filter((h) => h.name.toLowerCase() === "set-cookie").map((h) => h.value), ["••••••", "••••••"]);
    await page.locator('.response-panel [data-tab="Timeline"]').click();
    assert.match(await page.locator(".timeline-headers").first().textContent(), /Authorization: Bearer…kl \(19 chars\)/);
  });
});

describe("example responses", () => {
  it("Save as example named ok is listed without the date and content-length headers; Make default and Delete", async () => {
    const { page, request } = await openRequest(`${peer.url}/echo`);
    await page.getByText("No examples yet. Send the request and use Save as example in the response.").waitFor();
    await send(page, 1);
    await page.getByRole("button", { name: "Save as example" }).click();
    const dialog = page.getByRole("dialog", { name: "Save as example" });
    assert.equal(await dialog.getByRole("textbox", { name: "Name" }).getAttribute("placeholder"), "200 OK");
    await dialog.getByRole("textbox", { name: "Name" }).fill("x".repeat(201));
    assert.equal(await dialog.getByRole("button", { name: "Save example" }).isDisabled(), true);
    await dialog.getByRole("textbox", { name: "Name" }).fill("ok");
    await dialog.getByRole("button", { name: "Save example" }).click();
    await page.waitForFunction(() => document.querySelector(".collections-status")?.textContent === "Saved as an example.");
    const { examples } = await as("ListRequestExamples", { requestId: request.id });
    assert.equal(examples.length, 1);
    assert.equal(examples[0].name, "ok");
    const names = (examples[0].headers ?? []).map((h) => h.name.toLowerCase());
    assert.ok(names.length > 0 && !names.includes("date") && !names.includes("content-length"), names.join(", "));
    const card = page.locator(".example-card");
    await card.waitFor();
    assert.equal(await card.locator(".example-name").textContent(), "ok");
    await card.scrollIntoViewIfNeeded();
    await shot(page, "response-examples");
    await card.getByRole("button", { name: "Make default" }).click();
    await card.locator(".example-default").waitFor();
    await card.getByRole("button", { name: "Delete example" }).click();
    await card.getByRole("button", { name: "Delete “ok”? Click again" }).click();
    await page.getByText("No examples yet. Send the request and use Save as example in the response.").waitFor();
    assert.deepEqual((await as("ListRequestExamples", { requestId: request.id })).examples ?? [], []);
  });

  it("a failed save says so and keeps the dialog open", async () => {
    const { page } = await openRequest(`${peer.url}/echo`);
    await send(page, 1);
    run.standin.fault("SaveRequestExample", { code: "Internal", message: "disk full" });
    await page.getByRole("button", { name: "Save as example" }).click();
    const dialog = page.getByRole("dialog", { name: "Save as example" });
    await dialog.getByRole("textbox", { name: "Name" }).fill("kept");
    await dialog.getByRole("button", { name: "Save example" }).click();
    await dialog.getByText("The example could not be saved.").waitFor();
    assert.equal(await dialog.getByRole("textbox", { name: "Name" }).inputValue(), "kept");
  });
});

describe("the workspace's cookie jar", () => {
  it("a cookie the peer sets shows in the Cookies tab, the toolbar and the dialog, and goes with the next request", async () => {
    peer.setCookies = ["sid=1; Path=/"];
    const { page } = await openRequest(`${peer.url}/set-cookies`);
    const line = page.locator(".cookie-toolbar span");
    assert.equal(await line.textContent(), "Cookie jar on: 0 cookie(s) stored for this workspace and sent with matching requests.");
    await send(page, 1);
    await page.locator('.response-panel [data-tab="Cookies"]').click();
    const cookieRow = page.locator(".response-view tbody tr").first();
    assert.equal(await cookieRow.locator("td").first().textContent(), "sid");
    assert.match(await cookieRow.textContent(), /Session cookie/);
    await page.waitForFunction(() => document.querySelector(".cookie-toolbar span")?.textContent === "Cookie jar on: 1 cookie(s) stored for this workspace and sent with matching requests.");
    await send(page, 2);
    assert.equal(peer.log[1].headers.cookie, "sid=1");

    await page.getByRole("button", { name: "Manage cookies" }).click();
    const dialog = page.getByRole("dialog", { name: "Cookies" });
    assert.equal(await dialog.locator(".modal-kicker").textContent(), "This workspace");
    assert.deepEqual(await dialog.locator(".cookies-table tbody td").evaluateAll((tds) => tds.slice(0, 4).map((td) => td.textContent)), ["sid", "••••••••", "/", "Session"]);
    await dialog.getByRole("button", { name: "Show values" }).click();
    assert.equal(await dialog.locator(".cookie-value").first().textContent(), "1");
    await shot(page, "response-cookies");
    await dialog.getByRole("checkbox", { name: /Store and send cookies automatically/ }).uncheck();
    await dialog.getByRole("button", { name: "Close cookies" }).click();
    assert.equal(await line.textContent(), "Cookie jar off: cookies are neither stored nor sent.");
    await send(page, 3);
    assert.equal(peer.log[2].headers.cookie, undefined);
    await page.getByRole("button", { name: "Manage cookies" }).click();
    await dialog.getByRole("checkbox", { name: /Store and send cookies automatically/ }).check();
    await dialog.getByRole("button", { name: "Delete cookie sid" }).click();
    await dialog.getByText("No cookies yet. Send a request whose response sets a cookie.").waitFor();
  });
});
