// The Collections workspace in Chromium against the stand-in: creating with unique names and the
// duplicate retry, drag and drop by the mouse, saving with Bea's concurrent edits (merged or in
// the conflict dialog), the Trash, History, the not-found page and the view kept over a reload.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { measureTextContrast, themeIds, verdict } from "../lib/contrast.mjs";

let run;
let tab;
before(async () => {
  run = await startRun();
});
after(() => run?.close());
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

async function open(path = "/collections", { sessionChange = {}, storage = {} } = {}) {
  tab = await run.open(`${run.pageOrigin}${path}`, { storage: { "movrane.authSession": sessionRecord(sessionChange), ...storage } });
  await tab.page.waitForSelector(".collections[data-loaded=true]");
  return tab.page;
}

/** Records made as the demo user (or Bea), outside the call log. */
const as = (user, method, request) => run.standin.as(user, method, request);
async function seedTree() {
  const { collection: shop } = await as("demo@quelvar.example", "CreateCollection", { ...org, name: "Shop" });
  const { collection: other } = await as("demo@quelvar.example", "CreateCollection", { ...org, name: "Other" });
  const { folder: users } = await as("demo@quelvar.example", "CreateFolder", { organizationId: "org-demo", collectionId: shop.id, name: "Users", sortOrder: 1 });
  const { folder: admin } = await as("demo@quelvar.example", "CreateFolder", { organizationId: "org-demo", collectionId: shop.id, parentId: users.id, name: "Admin", sortOrder: 2 });
  const save = async (name, folderId, url) =>
    (await as("demo@quelvar.example", "SaveRequest", { request: { name, collectionId: shop.id, folderId, url, method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" }, client: "web" })).request;
  return { shop, other, users, admin, list: await save("List users", users.id, "https://api.example/users"), grant: await save("Grant role", admin.id, "https://api.example/grant") };
}

/**
 * Keeps the change feed from telling the page about Bea's writes (it polls and fails quietly), so a
 * test sees what the save or create itself does with a change the page has not loaded.
 */
function quietFeed() {
  run.standin.fault("WatchChanges", { code: "Unimplemented", message: "not here" });
  run.standin.fault("ListChanges", { code: "Unavailable", message: "not now" });
}

const status = (page) => page.textContent(".collections-status");
const waitStatus = (page, text) => page.waitForFunction((want) => document.querySelector(".collections-status")?.textContent === want, text);
const row = (page, kind, id) => page.locator(`.tree-row[data-node-kind="${kind}"][data-node-id="${id}"]`);
const writes = () => run.standin.calls.filter((c) => /\/(SaveRequest|UpdateFolder|UpdateCollection|CreateFolder|DeleteFolder|DeleteRequest)$/.test(c.path));

/** Presses on one row and lets go on another, moving in small steps as a hand does. */
async function drag(page, from, to) {
  const a = await from.boundingBox();
  const b = await to.boundingBox();
  await page.mouse.move(a.x + 40, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + 40, a.y + a.height / 2 + 2, { steps: 2 });
  await page.mouse.move(b.x + 60, b.y + b.height / 2, { steps: 12 });
  await page.mouse.up();
}

async function openRequest(page, id) {
  await row(page, "request", id).locator(".tree-label").click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
}

async function expandAll(page) {
  for (;;) {
    const closed = page.locator('.tree-toggle[aria-expanded="false"]');
    if ((await closed.count()) === 0) return;
    await closed.first().click();
  }
}

describe("creating", () => {
  it("three creates with an empty name field give unique names, each saying Collection created.", async () => {
    const page = await open();
    for (const [count, name] of [[1, "New collection"], [2, "New collection 2"], [3, "New collection 3"]]) {
      await page.getByRole("button", { name: "New collection", exact: true }).click();
      await page.waitForFunction((n) => document.querySelectorAll(".tree > li").length === n, count);
      assert.equal(await status(page), "Collection created.");
      assert.equal(await page.locator(".tree > li .scope-row .tree-name").nth(count - 1).textContent(), name);
    }
  });

  it("the status line's message goes back to Ready. after 8 seconds of the page's clock", async () => {
    const page = await open();
    await page.clock.install();
    await page.getByRole("button", { name: "New collection", exact: true }).click();
    await waitStatus(page, "Collection created.");
    await page.clock.runFor(7_000);
    assert.equal(await status(page), "Collection created.");
    await page.clock.runFor(1_000);
    await waitStatus(page, "Ready.");
  });

  it("a name the server refuses as a duplicate is tried once more with the time", async () => {
    quietFeed();
    const page = await open();
    // Made behind the page's back, so the page's list does not know the name yet.
    await as("bea@quelvar.example", "CreateCollection", { ...org, name: "New collection" });
    await page.getByRole("button", { name: "New collection", exact: true }).click();
    await waitStatus(page, "Collection created.");
    const names = run.standin.callsTo("CreateCollection").map((c) => c.request.name);
    assert.equal(names.length, 2);
    assert.equal(names[0], "New collection");
    assert.match(names[1], /^New collection \d{13}$/);
  });

  it("without the write permission the create and save controls are disabled and nothing is sent", async () => {
    const { list } = await seedTree();
    const page = await open("/collections", { sessionChange: { permissions: ["module:quelvar:view"] } });
    assert.equal(await page.getByRole("button", { name: "New collection", exact: true }).isDisabled(), true);
    await expandAll(page);
    await openRequest(page, list.id);
    assert.equal(await page.getByRole("button", { name: "Save", exact: true }).isDisabled(), true);
    await page.getByRole("button", { name: "Actions for List users" }).click();
    assert.equal(await page.getByRole("menuitem", { name: "Delete" }).isDisabled(), true);
    assert.deepEqual(writes(), []);
  });
});

describe("drag and drop", () => {
  it("refuses a folder onto its own subfolder and a request onto its own folder without writing; moves a request to another collection", async () => {
    const { other, users, admin, list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await drag(page, row(page, "folder", users.id), row(page, "folder", admin.id));
    await waitStatus(page, "Cannot move a folder into itself.");
    await drag(page, row(page, "request", list.id), row(page, "folder", users.id));
    await waitStatus(page, "Request is already in this location.");
    assert.deepEqual(writes(), []);
    // A plain click opens the request and drags nothing.
    await openRequest(page, list.id);
    assert.deepEqual(writes(), []);

    await drag(page, row(page, "request", list.id), row(page, "collection", other.id));
    await waitStatus(page, "Request moved.");
    const [save] = run.standin.callsTo("SaveRequest");
    assert.deepEqual([save.request.request.collectionId, save.request.request.folderId ?? "", save.request.expectedVersion], [other.id, "", "1"]);
    await page.waitForFunction(([id, target]) => document.querySelector(`.tree-row[data-node-id="${id}"]`)?.closest(".tree > li")?.querySelector(".scope-row")?.dataset.nodeId === target, [list.id, other.id]);
  });
});

describe("saving with another user's changes", () => {
  it("Bea's rename and my URL change are merged, and the message names her fields", async () => {
    quietFeed();
    const { list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await openRequest(page, list.id);
    await as("bea@quelvar.example", "SaveRequest", { request: { id: list.id, collectionId: list.collectionId, folderId: list.folderId, name: "All users", url: list.url, method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" }, expectedVersion: "1" });
    await page.getByRole("textbox", { name: "URL" }).fill("https://api.example/v2/users");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await waitStatus(page, "Merged with Bea's changes (Name).");
    const stored = run.standin.state.requests.get(list.id);
    assert.deepEqual([stored.name, stored.url, stored.version], ["All users", "https://api.example/v2/users", 3n]);
    assert.deepEqual(run.standin.callsTo("SaveRequest").map((c) => [c.request.expectedVersion, c.request.client]), [["1", "web"], ["2", "web"]]);
  });

  it("both changed the URL: the conflict dialog asks for a side and saves against Bea's version", async () => {
    quietFeed();
    const { list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await openRequest(page, list.id);
    await as("bea@quelvar.example", "SaveRequest", { request: { id: list.id, collectionId: list.collectionId, folderId: list.folderId, name: list.name, url: "https://api.example/bea", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" }, expectedVersion: "1" });
    await page.getByRole("textbox", { name: "URL" }).fill("https://api.example/mine");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await waitStatus(page, "Bea changed this request at the same time.");
    const dialog = page.getByRole("dialog", { name: "Changed elsewhere" });
    const field = dialog.getByRole("group", { name: "URL" });
    assert.deepEqual(await field.locator("pre").allTextContents(), ["https://api.example/mine", "https://api.example/bea"]);
    assert.equal(await field.getByRole("radio", { name: "Yours" }).count(), 1);
    const save = dialog.getByRole("button", { name: "Choose 1 more" });
    assert.equal(await save.isDisabled(), true);
    await field.getByRole("radio", { name: "Bea" }).check();
    await dialog.getByRole("button", { name: "Save merged" }).click();
    await page.waitForSelector('[role="dialog"]', { state: "detached" });
    const last = run.standin.callsTo("SaveRequest").at(-1);
    assert.deepEqual([last.request.expectedVersion, last.request.request.url], ["2", "https://api.example/bea"]);
  });
});

describe("trash", () => {
  it("a deleted folder's requests go to the top of the collection", async () => {
    const { shop, users, list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await page.getByRole("button", { name: "Actions for Users" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    const ask = page.getByRole("alertdialog");
    assert.equal(await ask.locator("h2").textContent(), "Delete folder");
    assert.equal(await ask.locator("#ask-message").textContent(), 'Delete "Users"?');
    assert.equal(
      await ask.locator(".ask-description").textContent(),
      "The folder and its sub-folders move to Trash. Requests inside move to the top of the collection; restoring the folder puts them back. Trash keeps it for 30 days.",
    );
    await ask.getByRole("button", { name: "Delete" }).click();
    await waitStatus(page, "Folder moved to Trash.");
    await page.waitForFunction(([collectionId, id]) => {
      const top = document.querySelector(`.tree-row[data-node-id="${collectionId}"]`)?.parentElement?.querySelector(":scope > .tree-children > li > .request-row");
      return [...(top?.parentElement?.parentElement?.querySelectorAll(":scope > li > .request-row") ?? [])].some((r) => r.dataset.nodeId === id);
    }, [shop.id, list.id]);
    assert.equal(await row(page, "folder", users.id).count(), 0);
  });

  it("shows who deleted a request and its days left; restoring it after its folder went puts it at the top", async () => {
    const { users, list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await page.getByRole("button", { name: "Actions for List users" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await waitStatus(page, "Request moved to Trash.");
    await page.getByRole("button", { name: "Trash", exact: true }).click();
    const trash = page.getByRole("dialog", { name: "Trash" });
    const item = trash.locator('li[data-trash-kind="request"]');
    await item.waitFor();
    assert.equal(await item.locator(".trash-meta").textContent(), "Deleted by Demo User just now · deleted for good in 30 days");
    assert.equal(await item.locator(".trash-place").textContent(), "in Shop");
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Actions for Users" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await waitStatus(page, "Folder moved to Trash.");
    await page.getByRole("button", { name: "Trash", exact: true }).click();
    await trash.locator('li[data-trash-kind="request"]').getByRole("button", { name: "Restore" }).click();
    await trash.getByRole("status").waitFor();
    assert.equal(await trash.getByRole("status").textContent(), "Restored request “List users”. Its folder no longer exists, so it is at the top of the collection.");
    assert.equal(run.standin.state.requests.get(list.id).folderId, "");
    assert.equal(run.standin.state.folders.has(users.id), false);
  });
});

describe("history", () => {
  it("lists the versions newest first and restores the first as a new one", async () => {
    const { shop } = await seedTree();
    const page = await open();
    await page.getByRole("button", { name: "Actions for Shop" }).click();
    await page.getByRole("menuitem", { name: "New request" }).click();
    await page.getByRole("menuitem", { name: "HTTP" }).click();
    await waitStatus(page, "HTTP draft created. Save it to add it to the request tree.");
    const urls = ["https://api.example/u1", "https://api.example/u2", "https://api.example/u3"];
    for (const url of urls) {
      await page.getByRole("textbox", { name: "URL" }).fill(url);
      await page.getByRole("button", { name: "Save", exact: true }).click();
      await waitStatus(page, "Request saved.");
    }
    const created = run.standin.callsTo("SaveRequest").map((c) => [c.request.expectedVersion ?? "0", c.request.request.collectionId]);
    assert.deepEqual(created, [["0", shop.id], ["1", shop.id], ["2", shop.id]]);
    await page.getByRole("button", { name: "History", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "History" });
    await dialog.locator("li").nth(2).waitFor();
    const entries = await dialog.locator("li .history-head").allTextContents();
    assert.deepEqual(entries, ["v3 · currentChanged URL", "v2Changed URL", "v1Created"]);
    assert.match(await dialog.locator("li .history-meta").first().textContent(), /^Demo User · just now · web$/);
    await dialog.locator('li[data-version="1"]').getByRole("button", { name: "Restore" }).click();
    await dialog.getByRole("status").waitFor();
    assert.equal(await dialog.getByRole("status").textContent(), "Restored an earlier version (now version 4).");
    assert.equal(await page.getByRole("textbox", { name: "URL" }).inputValue(), urls[0]);
  });
});

describe("opening", () => {
  it("a request the address names but nobody has shows the not-found page", async () => {
    const page = await run.open(`${run.pageOrigin}/workspaces/${demoWorkspace.id}/requests/missing`, { storage: { "movrane.authSession": sessionRecord() } }).then((t) => ((tab = t), t.page));
    await page.waitForSelector(".collections-not-found");
    assert.equal(
      await page.textContent(".collections-not-found p"),
      "This request may have been deleted, or it belongs to a workspace you are not in. Switch workspace if the link came from a teammate.",
    );
    await page.getByRole("button", { name: "Open collections" }).click();
    await page.waitForSelector(".collections[data-loaded=true]");
  });

  it("a reload brings back the active request, its tab and the expanded folder chain", async () => {
    const { grant, list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await openRequest(page, list.id);
    await openRequest(page, grant.id);
    await page.reload();
    await page.waitForSelector(".collections[data-loaded=true]");
    await page.waitForSelector(`.request-body[data-request="${grant.id}"]`);
    // The first load opened the tree's first request (Grant role, inside Users / Admin) by itself.
    assert.deepEqual(await page.locator('.request-tab button[role="tab"]').allTextContents(), ["Grant role", "List users"]);
    assert.equal(await page.locator('.request-tab button[aria-selected="true"]').textContent(), "Grant role");
    // Shop, Users and Admin stay open; Other was never opened.
    assert.equal(await row(page, "request", grant.id).isVisible(), true);
    const view = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), `quelvar:collections-view:org-demo:${demoWorkspace.id}`));
    assert.deepEqual([view.activeRequestId, view.activeTab, view.openRequestIds], [grant.id, "Params", [grant.id, list.id]]);
  });

  it("a shared item's fragment opens it and says so", async () => {
    const { admin } = await seedTree();
    const page = await open(`/collections#share?id=${admin.id}&type=folder`);
    await waitStatus(page, "Opened shared folder Admin.");
    assert.equal(await page.textContent(".directory-area h2"), "Admin");
  });
});

describe("readable in every theme", () => {
  /** Every text under `selector` reaches its contrast in each theme (set as the page sets it). */
  async function readable(page, selector, what) {
    for (const theme of themeIds) {
      await page.evaluate((id) => document.documentElement.setAttribute("data-theme", id), theme);
      const { failing } = verdict(await page.evaluate(measureTextContrast, selector));
      assert.deepEqual(failing.map((f) => `${f.text} ${f.ratio.toFixed(2)} < ${f.needs} (${f.color} on ${f.background})`), [], `${theme}, ${what}`);
    }
  }

  it("the tree's methods, the conflict dialog and a refused rename in the status line", async () => {
    quietFeed();
    const { list } = await seedTree();
    const page = await open();
    await expandAll(page);
    await readable(page, ".tree", "the tree");

    await openRequest(page, list.id);
    await as("bea@quelvar.example", "SaveRequest", { request: { id: list.id, collectionId: list.collectionId, folderId: list.folderId, name: list.name, url: "https://api.example/bea", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" }, expectedVersion: "1" });
    await page.getByRole("textbox", { name: "URL" }).fill("https://api.example/mine");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Changed elsewhere" });
    await dialog.waitFor();
    await readable(page, '[role="dialog"]', "the conflict dialog");
    await page.keyboard.press("Escape");
    await page.waitForSelector('[role="dialog"]', { state: "detached" });

    // A rename the server refuses: the status line says so in the danger colour.
    run.standin.fault("UpdateCollection", { code: "PermissionDenied", message: "Only owners rename.", count: 1 });
    await page.getByRole("button", { name: "Actions for Other" }).click();
    await page.getByRole("menuitem", { name: "Rename" }).click();
    await page.getByRole("dialog").getByRole("textbox").fill("Others");
    await page.getByRole("dialog").getByRole("button", { name: "Rename" }).click();
    await page.waitForSelector('.collections-status[data-tone="error"]');
    await readable(page, ".collections-status", "the status line's failure");
  });
});
