// Environments in Chromium against the stand-in: creating with unique names in a new group, the
// picker and its search, variables added (secret by name) and removed (the group pool kept while
// another environment defines the key), the permission gate, a local ".env" file through the file
// input, completion and highlighting in the URL field, the variable popover, Mod Shift V, an
// address naming an environment, and a stored selection whose environment is gone.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

let run;
let tab;
let peers;
before(async () => {
  [run, ...peers] = await Promise.all([startRun(), startRequestPeer(), startRequestPeer(), startRequestPeer()]);
});
after(async () => {
  await run?.close();
  await Promise.all((peers ?? []).map((p) => p.close()));
});
beforeEach(() => {
  for (const p of peers) p.log.length = 0;
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);
const selectionKey = `quelvar:selected-environment:org-demo:${demoWorkspace.id}`;

/** A collection with one request, a group "Payments" and its environment "Staging" holding `vars`. */
async function seeded({ url = "{{host}}/orders", vars = { host: "https://staging.example", baseUrl: "https://base.example" }, headers = [] } = {}) {
  const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
  const settingsJson = JSON.stringify({ http: { headers } });
  const { request } = await as("SaveRequest", { request: { collectionId: collection.id, name: "Orders", method: "GET", url, settingsJson }, client: "web" });
  const { group } = await as("SaveEnvironmentGroup", { group: { ...org, name: "Payments", variableKeys: Object.keys(vars) } });
  const { environment } = await as("SaveEnvironment", {
    environment: { ...org, groupId: group.id, name: "Staging", variables: Object.entries(vars).map(([key, value]) => ({ key, value })) },
  });
  return { collection, request, group, environment };
}

async function open({ permissions = ["*"], selected, path = "/collections" } = {}) {
  const storage = { "movrane.authSession": sessionRecord({ permissions }), "quelvar.web.sendVia": "server" };
  if (selected) storage[selectionKey] = selected;
  tab = await run.open(`${run.pageOrigin}${path}`, { storage });
  await tab.page.waitForSelector(".collections[data-loaded=true]");
  return tab.page;
}

async function openRequest(page, id) {
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
}

const waitStatus = (page, text) => page.waitForFunction((want) => document.querySelector(".collections-status")?.textContent === want, text);
const url = (page) => page.getByRole("textbox", { name: "URL", exact: true });
const picker = (page) => page.getByRole("button", { name: "Environment", exact: true });
const panel = (page) => page.locator(".variables-panel");
/** Waits until the stand-in has seen what `check` looks for (the page's calls are asynchronous). */
async function eventually(check) {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(check(), "the stand-in never saw the call");
}
const savedVariables = () => run.standin.callsTo("SaveEnvironmentVariable").map((c) => c.request.variable);

async function createEnvironment(page, name, groupName) {
  await picker(page).click();
  await page.getByRole("button", { name: "New environment", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Create environment" });
  await dialog.getByRole("textbox", { name: "Name", exact: true }).fill(name);
  if (groupName) {
    await dialog.getByRole("radio", { name: "New group" }).check();
    await dialog.getByRole("textbox", { name: "New group name" }).fill(groupName);
  }
  await dialog.getByRole("button", { name: "Create", exact: true }).click();
}

describe("creating and choosing", () => {
  it('"staging" twice gives "staging" and "staging 2" in the new group, each selected; the picker searches by group', async () => {
    await as("CreateCollection", { ...org, name: "Shop" });
    const page = await open();
    const dialogTexts = async () => {
      await picker(page).click();
      await page.getByRole("button", { name: "New environment", exact: true }).click();
      const dialog = page.getByRole("dialog", { name: "Create environment" });
      const texts = [await dialog.locator(".dialog-kicker").textContent(), await dialog.getByRole("textbox", { name: "Name", exact: true }).inputValue()];
      await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-environment-create.png` });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      return texts;
    };
    assert.deepEqual(await dialogTexts(), ["Environment", "New environment"]);
    await createEnvironment(page, "staging", "Payments");
    await waitStatus(page, 'Environment "staging" created in Payments group.');
    await createEnvironment(page, "staging");
    await waitStatus(page, 'Environment "staging 2" created in Payments group.');
    assert.deepEqual(run.standin.state.environments.map((e) => e.name), ["staging", "staging 2"]);
    assert.equal(run.standin.callsTo("SaveEnvironmentGroup").length, 1);
    assert.equal(await picker(page).locator(".environment-picker-name").textContent(), "staging 2");

    await picker(page).click();
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-environment-picker.png` });
    await page.getByRole("searchbox", { name: "Search environments" }).fill("payments");
    assert.deepEqual(await page.locator('.environment-picker-menu [role="group"] [role="option"]').allTextContents(), ["staging", "staging 2"]);
    await page.getByRole("searchbox", { name: "Search environments" }).fill("2");
    await page.locator('.environment-picker-menu [role="group"] [role="option"]').click();
    await page.getByRole("button", { name: "Environment", exact: true }).click();
    await page.getByRole("option", { name: "No environment" }).click();
    assert.equal(await picker(page).locator(".environment-picker-name").textContent(), "No environment");
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), selectionKey), "none");
  });

  it("a stored selection whose environment was deleted reads No environment after a reload", async () => {
    const { environment } = await seeded();
    await as("DeleteEnvironment", { id: environment.id });
    const page = await open({ selected: environment.id });
    assert.equal(await picker(page).locator(".environment-picker-name").textContent(), "No environment");
  });

  it("an address naming an environment selects it and opens the panel; Mod Shift V toggles the panel", async () => {
    const { environment } = await seeded();
    const page = await open({ path: `/workspaces/${demoWorkspace.id}/environments/${environment.id}` });
    await panel(page).waitFor();
    assert.equal(await picker(page).locator(".environment-picker-name").textContent(), "Staging");
    assert.equal(await panel(page).locator(".variables-environment h3").textContent(), "Staging · Payments");
    await page.locator(".tree-search input").click();
    await page.keyboard.press("Control+Shift+V");
    await panel(page).waitFor({ state: "detached" });
    await page.keyboard.press("Control+Shift+V");
    await panel(page).waitFor();
  });
});

describe("variables of the selected environment", () => {
  it("adding clientSecret saves it secret and hostName plain; both join the group's pool", async () => {
    const { environment, group } = await seeded({ vars: {} });
    const page = await open({ selected: environment.id });
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    for (const [key, value] of [["clientSecret", "s3cr3t"], ["hostName", "api.example"]]) {
      await panel(page).getByRole("textbox", { name: "New variable name" }).fill(key);
      await panel(page).getByRole("textbox", { name: "Value", exact: true }).fill(value);
      await panel(page).getByRole("button", { name: "Add variable" }).click();
      await waitStatus(page, `Variable "${key}" added to Staging.`);
    }
    assert.deepEqual(savedVariables().map((v) => [v.key, v.isSecret ?? false]), [["clientSecret", true], ["hostName", false]]);
    assert.deepEqual(run.standin.state.environmentGroups.find((g) => g.id === group.id).variableKeys, ["clientSecret", "hostName"]);
    // The secret's value is masked in its row until the row has the focus.
    assert.equal(await panel(page).getByLabel("Value of clientSecret").getAttribute("type"), "password");
    assert.equal(await panel(page).getByRole("button", { name: "clientSecret is secret. Make it a plain variable" }).count(), 1);
  });

  it("removing a key another environment of the group defines keeps it in the pool", async () => {
    const { environment, group } = await seeded({ vars: { host: "a" } });
    await as("SaveEnvironment", { environment: { ...org, groupId: group.id, name: "Prod", variables: [{ key: "host", value: "b" }] } });
    const page = await open({ selected: environment.id });
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    await panel(page).getByRole("button", { name: "Remove host" }).click();
    await waitStatus(page, 'Variable "host" removed from Staging.');
    assert.equal(run.standin.callsTo("DeleteEnvironmentVariable").length, 1);
    assert.equal(run.standin.callsTo("SaveEnvironmentGroup").length, 0);
    assert.deepEqual(run.standin.state.environmentGroups.find((g) => g.id === group.id).variableKeys, ["host"]);
  });

  it("without quelvar:environments:write adding says so, lists the issue and saves nothing", async () => {
    const { environment } = await seeded({ vars: {} });
    const page = await open({ selected: environment.id, permissions: ["module:quelvar:view", "quelvar:collections:write"] });
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    assert.equal(await panel(page).locator(".variables-environment .environment-sentence").textContent(), "Staging is read-only for your current session.");
    // The form is disabled; the popover's field too. The gate itself is tested below it.
    assert.equal(await panel(page).getByRole("button", { name: "Add variable" }).isDisabled(), true);
    await page.evaluate(() => {
      const add = document.querySelector(".environment-add button");
      add.disabled = false;
      document.querySelector(".environment-add input").disabled = false;
    });
    await panel(page).getByRole("textbox", { name: "New variable name" }).fill("token");
    await panel(page).getByRole("button", { name: "Add variable" }).click();
    await waitStatus(page, "You need quelvar:environments:write permission to save environment variables.");
    await page.locator('[data-drawer-tab="Issues"]').click();
    await page.getByText("ENVIRONMENT_WRITE_PERMISSION_REQUIRED · 2.1.2 · Environment write permission required").waitFor();
    assert.equal(run.standin.callsTo("SaveEnvironmentVariable").length, 0);
  });
});

describe("a local .env file", () => {
  it("loads for the session, says what it skipped, overrides the environment, and never leaves the page", async () => {
    const { environment, request } = await seeded({ headers: [{ id: "h", key: "X-T", value: "{{TOKEN}}", description: "", enabled: true }] });
    const page = await open({ selected: environment.id });
    await openRequest(page, request.id);
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    await panel(page).getByLabel("Load local dotenv file").setInputFiles({
      name: "test.env",
      mimeType: "text/plain",
      buffer: Buffer.from("export TOKEN='a#b'\nNOTE=abc # later\n1X=2\n"),
    });
    await waitStatus(page, "Loaded 2 local .env variable(s) from test.env.");
    await page.getByText("2 variables loaded. Skipped 1 invalid line(s).").waitFor();
    await page.locator('[data-drawer-tab="Issues"]').click();
    await page.getByText("LOCAL_ENV_PARSE_WARNING · 1.1.3 · Local .env partially loaded").waitFor();
    await panel(page).getByText("test.env is loaded for this desktop session only. Values override saved environment variables and are not synced.").waitFor();
    await panel(page).getByText("2 local variable(s) override saved values in this session.").waitFor();
    const token = panel(page).locator('.variables-usage-row[data-variable="TOKEN"]');
    assert.deepEqual([await token.getAttribute("data-source"), await token.locator(".variables-value").textContent()], ["local", "••••••"]);
    assert.equal(run.standin.callsTo("SaveEnvironmentVariable").length, 0);
    const stored = await page.evaluate(() => Object.keys(localStorage).map((k) => localStorage.getItem(k)));
    assert.equal(stored.some((v) => v.includes("a#b")), false);
    await panel(page).getByRole("button", { name: "Clear local .env variables" }).click();
    assert.equal(await token.getAttribute("data-source"), "missing");
  });
});

describe("variable-aware fields", () => {
  it('"{{ba" offers {{baseUrl}} first and Enter puts it in with the caret after it; {{nope}} is missing', async () => {
    const { environment, request } = await seeded({ url: "" });
    const page = await open({ selected: environment.id });
    await openRequest(page, request.id);
    await url(page).click();
    await page.keyboard.type("{{ba");
    const items = page.locator(".var-completion [role=option]");
    await items.first().waitFor();
    assert.equal(await items.first().locator(".var-completion-name").textContent(), "{{baseUrl}}");
    assert.equal(await items.first().locator(".var-completion-value").textContent(), "https://base.example");
    await page.keyboard.press("Enter");
    assert.equal(await url(page).inputValue(), "{{baseUrl}}");
    assert.deepEqual(await url(page).evaluate((f) => [f.selectionStart, f.selectionEnd]), [11, 11]);
    assert.equal(await page.locator(".var-completion").count(), 0);
    await page.keyboard.type("/{{nope}}");
    const nope = page.locator('.var-backdrop [data-variable="nope"]');
    assert.deepEqual([await nope.getAttribute("data-state"), await nope.getAttribute("title")], ["missing", "Not defined in current environment"]);
    const base = page.locator('.var-backdrop [data-variable="baseUrl"]');
    assert.deepEqual([await base.getAttribute("data-state"), await base.getAttribute("title")], ["ok", "https://base.example"]);
    // "$" and a name completes too; Escape closes the list.
    await page.keyboard.type("?q=$bas");
    await items.first().waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".var-completion").count(), 0);
  });

  it("clicking {{host}} opens the popover; a changed value is saved to the environment; the close button closes it", async () => {
    const { environment, request } = await seeded();
    const page = await open({ selected: environment.id });
    await openRequest(page, request.id);
    const host = page.locator('.var-backdrop [data-variable="host"]');
    const box = await host.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const popover = page.getByRole("dialog", { name: "Variable host" });
    await popover.waitFor();
    assert.equal(await popover.locator('[data-section="environment"] h3').textContent(), "Environment · Staging");
    assert.equal(await popover.locator(`[data-section="collection"] h3`).textContent(), "Collection · Shop");
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-variable-popover.png` });
    await popover.getByRole("textbox", { name: "Environment · Staging" }).fill("https://new.example");
    await popover.getByRole("textbox", { name: "Environment · Staging" }).press("Tab");
    await eventually(() => savedVariables().length > 0);
    assert.deepEqual(savedVariables().map((v) => [v.key, v.value]), [["host", "https://new.example"]]);
    await popover.getByRole("button", { name: "Close variable popover" }).click();
    await popover.waitFor({ state: "detached" });
    // Escape closes it too, before anything else.
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await popover.waitFor();
    await page.keyboard.press("Escape");
    await popover.waitFor({ state: "detached" });
  });

  it("the panel with a request open: sources, values and the environment's rows", async () => {
    const { environment, request } = await seeded({ url: "{{host}}/orders/{{orderId}}?at={{$timestamp}}", vars: { host: "https://staging.example", apiKey: "k-123456" } });
    const page = await open({ selected: environment.id });
    await openRequest(page, request.id);
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    const rows = panel(page).locator(".variables-usage-row");
    assert.deepEqual(await rows.evaluateAll((list) => list.map((r) => [r.dataset.variable, r.dataset.source])), [
      ["host", "defined"],
      ["orderId", "missing"],
      ["$timestamp", "builtIn"],
    ]);
    await rows.nth(1).click();
    assert.equal(await panel(page).locator('.environment-rows li[data-focused="true"]').getAttribute("data-key"), "orderId");
    await page.setViewportSize({ width: 1400, height: 860 });
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-environments-panel.png` });
  });
});

describe("sends", () => {
  const reached = () => peers.map((p) => p.log.filter((e) => e.path === "/echo").length);
  /** One send, done once one more request has reached a peer and the panel shows the answer. */
  const send = async (page) => {
    const total = reached().reduce((a, b) => a + b, 0);
    await page.getByRole("button", { name: "Send", exact: true }).click();
    await eventually(() => reached().reduce((a, b) => a + b, 0) > total);
    await page.waitForSelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])');
  };

  it("collection < environment < .env: the send reaches C, after clearing B, with No environment A; the file's value travels", async () => {
    const vars = { host: peers[1].url, TOKEN: "from-environment" };
    const { collection, request, environment } = await seeded({ url: "{{host}}/echo", vars, headers: [{ id: "h", key: "X-T", value: "{{TOKEN}}", description: "", enabled: true }] });
    run.standin.state.collections.get(collection.id).settingsJson = JSON.stringify({ variables: { host: peers[0].url, TOKEN: "from-collection" } });
    const page = await open({ selected: environment.id });
    await openRequest(page, request.id);
    await page.getByRole("button", { name: "Variables", exact: true }).click();
    await panel(page).getByLabel("Load local dotenv file").setInputFiles({ name: "test.env", mimeType: "text/plain", buffer: Buffer.from(`host=${peers[2].url}\nexport TOKEN='a#b'\n`) });
    await waitStatus(page, "Loaded 2 local .env variable(s) from test.env.");
    await send(page);
    assert.deepEqual(reached(), [0, 0, 1]);
    assert.equal(peers[2].log.at(-1).headers["x-t"], "a#b");
    await panel(page).getByRole("button", { name: "Clear local .env variables" }).click();
    await send(page);
    assert.deepEqual(reached(), [0, 1, 1]);
    assert.equal(peers[1].log.at(-1).headers["x-t"], "from-environment");
    await picker(page).click();
    await page.getByRole("option", { name: "No environment" }).click();
    await send(page);
    assert.deepEqual(reached(), [1, 1, 1]);
    assert.equal(peers[0].log.at(-1).headers["x-t"], "from-collection");
    assert.equal(run.standin.callsTo("SaveEnvironmentVariable").length, 0);
  });

  it("a post-response script's change of a folder variable is saved to that folder once, and said", async () => {
    const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
    const { folder } = await as("CreateFolder", { collectionId: collection.id, parentId: "", name: "Orders", sortOrder: 1 });
    run.standin.state.folders.get(folder.id).settingsJson = JSON.stringify({ variables: { orderId: "1" } });
    const scripts = { preRequest: "", postResponse: 'pm.variables.set("orderId", "42");', packages: [], snippets: [] };
    const { request } = await as("SaveRequest", {
      request: { collectionId: collection.id, folderId: folder.id, name: "Pay", method: "GET", url: `${peers[0].url}/echo?o={{orderId}}`, settingsJson: JSON.stringify({ http: { headers: [], scripts } }) },
      client: "web",
    });
    const page = await open();
    await openRequest(page, request.id);
    await send(page);
    await waitStatus(page, "Updated 1 inherited variable(s) from script runtime.");
    const updates = run.standin.callsTo("UpdateFolder");
    assert.equal(updates.length, 1);
    assert.deepEqual(JSON.parse(updates[0].request.folder.settingsJson).variables, { orderId: "42" });
    assert.equal(peers[0].log.at(-1).url, "/echo?o=1");
  });
});
