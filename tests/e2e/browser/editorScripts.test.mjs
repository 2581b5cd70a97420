// The request editor's Scripts and Tests tabs in Chromium against the stand-in: completion, Tab,
// undo and redo with real keys, the wand, packages and snippets, phases per protocol saved into
// their own fields, examples, script text shown as text, and the checks table with inherited ones.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

const shots = fileURLToPath(new URL("../../../build/screenshots/", import.meta.url));

let run;
let peer;
let tab;
before(async () => {
  [run, peer] = await Promise.all([startRun(), startRequestPeer()]);
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await run?.close();
  await peer?.close();
});
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);

async function collection(settings = null) {
  const { collection: made } = await as("CreateCollection", { ...org, name: "Shop" });
  // Collection settings are written by the collection's own page; here they are planted.
  if (settings) run.standin.state.collections.get(made.id).settingsJson = JSON.stringify(settings);
  return made;
}

async function saved(request, settings = {}) {
  const shop = await collection(request.collectionSettings ?? null);
  const { collectionSettings: _, ...fields } = request;
  return (await as("SaveRequest", { request: { collectionId: shop.id, method: "GET", url: "https://api.example/x", settingsJson: JSON.stringify(settings), ...fields }, client: "web" })).request;
}

async function open(id, tabName) {
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord({}), "quelvar.web.sendVia": "server" } });
  const page = tab.page;
  await page.waitForSelector(".collections[data-loaded=true]");
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
  await page.locator(`.editor-tab[data-tab="${tabName}"]`).click();
  return page;
}

async function saveSettings(page) {
  const before = run.standin.callsTo("SaveRequest").length;
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.waitForFunction(() => document.querySelector(".collections-status")?.textContent === "Request saved.");
  const calls = run.standin.callsTo("SaveRequest");
  assert.equal(calls.length, before + 1);
  return JSON.parse(calls.at(-1).request.request.settingsJson);
}

const editor = (page, phase) => page.getByRole("textbox", { name: `${phase} script` });
const http = { name: "Get user", protocol: "REQUEST_PROTOCOL_HTTP" };

describe("the Scripts tab", () => {
  it("cm.env lists the environment calls first; Enter inserts the call", async () => {
    const request = await saved(http);
    const page = await open(request.id, "Scripts");
    const box = editor(page, "Pre-request");
    await box.click();
    await page.keyboard.type("cm.env");
    const labels = await page.locator(".script-completions .completion-label").allTextContents();
    assert.deepEqual(labels.slice(0, 3), ["cm.environment.get", "cm.environment.set", "cm.environment.unset"]);
    await page.screenshot({ path: join(shots, "scripts-completion.png") });
    await page.keyboard.press("Enter");
    assert.equal(await box.inputValue(), 'cm.environment.get("")');
    assert.equal(await page.locator(".script-completions").count(), 0);
    assert.equal(await page.locator('.editor-tab[data-tab="Scripts"]').textContent(), "Scripts 1");
  });

  it("Tab inserts two spaces; three edits, Ctrl+Z twice and Ctrl+Shift+Z once leave the second", async () => {
    const request = await saved(http);
    const page = await open(request.id, "Scripts");
    const box = editor(page, "Pre-request");
    await box.click();
    await page.keyboard.press("Tab");
    assert.equal(await box.inputValue(), "  ");
    assert.equal(await box.evaluate((node) => node === document.activeElement), true);
    for (const key of ["1", "2", "3"]) await page.keyboard.press(key);
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+Shift+z");
    assert.equal(await box.inputValue(), "  12");
    const settings = await saveSettings(page);
    assert.equal(settings.http.scripts.preRequest, "  12");
  });

  it("the wand adds uuid, reports lodash and opens the packages panel", async () => {
    const request = await saved(http, { http: { scripts: { preRequest: 'const _ = require("lodash");\nconst id = cm.require("uuid").v4();' } } });
    const page = await open(request.id, "Scripts");
    await page.getByRole("button", { name: "Install packages used by active script" }).click();
    const panel = page.getByRole("region", { name: "Packages" });
    assert.equal(await panel.getByRole("button", { name: "Added uuid" }).textContent(), "Added");
    assert.equal(await page.locator(".scripts-panel [role=status]").textContent(), "These packages are not available in the local script runtime yet: lodash");
    assert.equal(await panel.locator(".tool-footer").textContent(), 'cm.require("uuid")');
    const settings = await saveSettings(page);
    assert.deepEqual(settings.http.scripts.packages, ["uuid"]);
  });

  it("Post-response offers its three snippets; inserting one twice appends it twice and keeps its id once", async () => {
    const request = await saved(http, { http: { scripts: { postResponse: "const a = 1;" } } });
    const page = await open(request.id, "Scripts");
    await page.getByRole("button", { name: "Post-response" }).click();
    await page.getByRole("button", { name: "Snippets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Snippets" });
    assert.deepEqual(await panel.locator(".tool-list strong").allTextContents(), ["Assert status 200", "Save token", "Log response"]);
    await page.screenshot({ path: join(shots, "scripts-snippets.png") });
    await panel.getByRole("button", { name: "Insert Assert status 200" }).click();
    await panel.getByRole("button", { name: "Insert Assert status 200" }).click();
    const settings = await saveSettings(page);
    const code = 'cm.test("status is 200", () => {\n  cm.expect(cm.response.code).to.equal(200);\n});';
    assert.equal(settings.http.scripts.postResponse, `const a = 1;\n\n${code}\n\n${code}`);
    assert.deepEqual(settings.http.scripts.snippets, ["assert-status-200"]);
  });

  it("a WebSocket request shows its two phases and saves On message as websocket.scripts.onMessage", async () => {
    const request = await saved({ name: "Feed", protocol: "REQUEST_PROTOCOL_WEBSOCKET", url: "wss://feed.example/ws" });
    const page = await open(request.id, "Scripts");
    assert.deepEqual(await page.locator(".script-phase").allTextContents(), ["Before connect", "On message"]);
    await page.getByRole("button", { name: "On message" }).click();
    await editor(page, "On message").fill("console.log(cm.response.text());");
    const settings = await saveSettings(page);
    assert.equal(settings.websocket.scripts.onMessage, "console.log(cm.response.text());");
    assert.equal(settings.websocket.scripts.beforeConnect, "");
  });

  it("Insert example in gRPC Before invoke of Get user gives the four example lines", async () => {
    const request = await saved({ name: "Get user", protocol: "REQUEST_PROTOCOL_GRPC", url: "grpc.example:443" });
    const page = await open(request.id, "Scripts");
    await page.getByRole("button", { name: "Insert example" }).click();
    const lines = (await editor(page, "Before invoke").inputValue()).split("\n");
    assert.equal(lines.length, 4);
    assert.equal(lines[3], 'console.log("Preparing Get user");');
  });

  it("shows markup in a script as text", async () => {
    const request = await saved(http, { http: { scripts: { preRequest: 'const html = "<img src=x onerror=alert(1)>";' } } });
    const page = await open(request.id, "Scripts");
    const box = page.locator(".script-editor");
    assert.equal(await box.locator("img").count(), 0);
    assert.equal(await box.locator(".tok-string").textContent(), '"<img src=x onerror=alert(1)>"');
    assert.equal(await page.evaluate(() => window.__xss ?? null), null);
  });
});

describe("the Tests tab", () => {
  it("before a send: Generate is disabled, rows are not sent yet, a collection's check is listed under Inherited", async () => {
    const request = await saved(
      { ...http, collectionSettings: { assertions: [{ id: "c1", source: "status", operator: "lessThan", expected: "500", enabled: true }] } },
      { http: { assertions: [{ id: "a1", enabled: true, source: "status", path: "", operator: "equals", expected: "200", label: "" }] } },
    );
    const page = await open(request.id, "Tests");
    // The body editor stays under the checks, and edits there are the request's body.
    const below = page.getByRole("region", { name: "Body" });
    assert.equal(await below.locator(".body-panel").count(), 1);
    await page.locator('.editor-tab[data-tab="Headers"]').click();
    await page.waitForSelector('.editor-panel[data-panel="Headers"]');
    assert.equal(await below.count(), 0);
    await page.locator('.editor-tab[data-tab="Tests"]').click();
    await below.waitFor();
    const generate = page.getByRole("button", { name: "Generate from response" });
    assert.equal(await generate.isDisabled(), true);
    assert.equal(await generate.getAttribute("title"), "Send the request first");
    assert.equal(await page.locator(".assertions-table .live-result").textContent(), "not sent yet");
    const inherited = page.getByRole("region", { name: "Inherited" });
    assert.equal(await inherited.locator(".inherited-name").textContent(), "Status code is less than 500");
    assert.equal(await inherited.getByText("Collection · Shop").count(), 1);
    await page.getByRole("button", { name: "Add assertion" }).click();
    const row = page.locator(".assertions-table tbody tr").nth(1);
    await row.getByRole("combobox", { name: "Source" }).selectOption("json");
    await row.getByRole("textbox", { name: "Header / JSON path" }).fill("$.items[0].id");
    await page.screenshot({ path: join(shots, "tests-tab.png") });
    assert.equal(await page.locator('.editor-tab[data-tab="Tests"]').textContent(), "Tests 2");
    const settings = await saveSettings(page);
    assert.deepEqual(
      settings.http.assertions.map((a) => [a.source, a.path, a.operator]),
      [["status", "", "equals"], ["json", "$.items[0].id", "exists"]],
    );
  });

  it("after a 200 JSON answer: live passes and fails, off, an inherited result, and Generate adds its checks once", async () => {
    const rows = [
      { id: "a1", enabled: true, source: "status", path: "", operator: "equals", expected: "200", label: "" },
      { id: "a2", enabled: true, source: "header", path: "X-Missing", operator: "exists", expected: "", label: "" },
      { id: "a3", enabled: false, source: "status", path: "", operator: "equals", expected: "500", label: "" },
    ];
    const request = await saved(
      { ...http, url: `${peer.url}/users/1`, collectionSettings: { assertions: [{ id: "c1", source: "status", operator: "lessThan", expected: "500", enabled: true }] } },
      { http: { assertions: rows } },
    );
    const page = await open(request.id, "Tests");
    await page.getByRole("button", { name: "Send", exact: true }).click();
    await page.waitForSelector('.assertions-table .live-result[data-state="pass"]');
    const cells = page.locator(".assertions-table .live-result");
    assert.deepEqual(await cells.evaluateAll((nodes) => nodes.map((n) => [n.dataset.state, n.querySelector(".live-actual")?.textContent ?? n.textContent])), [
      ["pass", "200"],
      ["fail", "missing"],
      ["off", "off"],
    ]);
    const inherited = page.getByRole("region", { name: "Inherited" });
    assert.equal(await inherited.locator(".live-result").getAttribute("data-state"), "pass");
    assert.equal(await inherited.locator(".live-actual").textContent(), "200");
    const generate = page.getByRole("button", { name: "Generate from response" });
    assert.equal(await generate.getAttribute("title"), "Add checks based on the last response");
    await generate.click();
    const added = await page.locator(".assertions-table tbody tr").count();
    assert.ok(added > rows.length, `${added} rows after Generate`);
    await generate.click();
    assert.equal(await page.locator(".assertions-table tbody tr").count(), added);
    await page.screenshot({ path: join(shots, "tests-live.png") });
    const settings = await saveSettings(page);
    assert.equal(settings.http.assertions.length, added);
    assert.deepEqual(settings.http.assertions.slice(0, 3).map((a) => a.id), ["a1", "a2", "a3"]);
  });
});
