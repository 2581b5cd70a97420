// The request-as-code side panel in Chromium against the stand-in: its texts, the inherited token
// kept as a reference and resolved from the selected environment, the stored language and options
// across a reload, the HTTP-only and URL notes, and a screenshot of the panel.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";

const shots = fileURLToPath(new URL("../../../build/screenshots/", import.meta.url));
const panelTitle = "Request as code (cURL, fetch, Python, Go …)";
const uuid = /[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/;

let run;
let tab;
before(async () => {
  run = await startRun();
});
after(async () => {
  await run?.close();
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

/** A collection whose requests inherit "Bearer token" "{{token}}", an environment "Dev" with token t1, and one request. */
async function seed(request) {
  const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
  run.standin.state.collections.get(collection.id).settingsJson = JSON.stringify({ auth: { mode: "Bearer token", bearerToken: "{{token}}" } });
  run.standin.state.environments.push({ id: "env-dev", ...org, groupId: "", name: "Dev", variables: [{ environmentId: "env-dev", key: "token", value: "t1", isSecret: false }] });
  const settingsJson = JSON.stringify({ http: { headers: [], authMode: "Inherit auth" } });
  return (await as("SaveRequest", { request: { collectionId: collection.id, method: "GET", settingsJson, ...request }, client: "web" })).request;
}

async function open(id) {
  tab = await run.open(`${run.pageOrigin}/collections`, {
    storage: {
      "movrane.authSession": sessionRecord({}),
      "quelvar.web.sendVia": "server",
      [`quelvar:selected-environment:${org.organizationId}:${org.workspaceId}`]: "env-dev",
    },
  });
  const { page } = tab;
  await page.waitForSelector(".collections[data-loaded=true]");
  await openRequest(page, id);
  return page;
}

async function openRequest(page, id) {
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
}

const openPanel = async (page) => {
  await page.getByRole("group", { name: "Side panels" }).getByTitle(panelTitle).click();
  return page.getByRole("complementary", { name: panelTitle });
};
const snippet = (panel) => panel.locator(".code-snippet");

describe("request as code", () => {
  it("shows the snippet with references kept, and resolved values with the warning", async () => {
    const request = await seed({ name: "Guid", url: "http://127.0.0.1:9/u?id={{$guid}}", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open(request.id);
    const panel = await openPanel(page);
    assert.equal(await panel.getByRole("heading").textContent(), panelTitle);
    await page.waitForFunction(() => document.querySelector(".code-snippet")?.textContent.includes("--url"));
    for (const text of ["Scripts are not run for snippets.", "Puts the environment's values (tokens, passwords) into the snippet", "Settings for cURL"]) {
      assert.equal(await panel.getByText(text, { exact: true }).count(), 1, text);
    }
    const kept = await snippet(panel).textContent();
    assert.ok(kept.includes("--url 'http://127.0.0.1:9/u?id={{$guid}}'"), kept);
    assert.ok(kept.includes("--header 'Authorization: Bearer {{token}}'"), kept);
    assert.ok(kept.includes("--header 'User-Agent: Quelvar'"), kept);
    assert.equal(await panel.locator(".tok-placeholder").count() >= 2, true);

    await panel.getByRole("checkbox", { name: "Resolve variables" }).check();
    await panel.getByText("The snippet contains resolved values, possibly secrets. Share it carefully.", { exact: true }).waitFor();
    await page.waitForFunction(() => document.querySelector(".code-snippet")?.textContent.includes("Bearer t1"));
    const resolved = await snippet(panel).textContent();
    assert.match(resolved, uuid);
    assert.ok(!resolved.includes("{{"), resolved);

    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "request-code.png") });
    assert.deepEqual(tab.pageErrors, []);
  });

  it("keeps the language and its options across a reload; Ruby offers only the time-out and trimming", async () => {
    const request = await seed({ name: "Plain", url: "http://127.0.0.1:9/p", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open(request.id);
    let panel = await openPanel(page);
    await panel.getByRole("combobox", { name: "Language" }).selectOption("ruby");
    const settings = panel.getByRole("group", { name: "Settings for Ruby (Net::HTTP)" });
    assert.deepEqual(await settings.locator("label").allTextContents(), ["Time-out (ms, 0 = none)", "Trim request body"]);
    await settings.getByRole("spinbutton", { name: "Time-out (ms, 0 = none)" }).fill("1500");
    await page.waitForFunction(() => document.querySelector(".code-snippet")?.textContent.includes("read_timeout: 1.5"));
    assert.equal(await page.evaluate(() => localStorage.getItem("quelvar.snippet.language")), "ruby");

    await page.reload();
    await page.waitForSelector(".collections[data-loaded=true]");
    await openRequest(page, request.id);
    panel = await openPanel(page);
    assert.equal(await panel.getByRole("combobox", { name: "Language" }).inputValue(), "ruby");
    assert.equal(await panel.getByRole("spinbutton", { name: "Time-out (ms, 0 = none)" }).inputValue(), "1500");
    await page.waitForFunction(() => document.querySelector(".code-snippet")?.textContent.includes("Net::HTTP::Get.new(uri)"));
    assert.deepEqual(tab.pageErrors, []);
  });

  it("says snippets are for HTTP and that a URL is needed", async () => {
    const grpc = await seed({ name: "Call", url: "127.0.0.1:9", protocol: "REQUEST_PROTOCOL_GRPC" });
    const page = await open(grpc.id);
    const panel = await openPanel(page);
    await panel.getByText("Code snippets are available for HTTP requests.", { exact: true }).waitFor();

    await page.getByRole("combobox", { name: "New request" }).selectOption("HTTP");
    // The side panel stays open for the new draft, whose URL is blank.
    await page.getByRole("complementary", { name: panelTitle }).getByText("Enter a URL to generate a snippet.", { exact: true }).waitFor();
    assert.deepEqual(tab.pageErrors, []);
  });
});
