// Working together in the Collections workspace, in Chromium against the stand-in: Bea's changes
// arriving through the change feed, its reopen schedule, presence, a request deleted elsewhere,
// sharing, comments, unsaved drafts over a reload, the Issues tab, the Terminal and the shortcuts.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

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
const as = (user, method, request) => run.standin.as(user, method, request);

async function open({ beforeGoto } = {}) {
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord() }, beforeGoto });
  await tab.page.waitForSelector(".collections[data-loaded=true]");
  return tab.page;
}

async function seeded(name = "List users") {
  const { collection } = await as("demo@quelvar.example", "CreateCollection", { ...org, name: "Shop" });
  const { folder } = await as("demo@quelvar.example", "CreateFolder", { organizationId: "org-demo", collectionId: collection.id, name: "Users", sortOrder: 1 });
  const { request } = await as("demo@quelvar.example", "SaveRequest", {
    request: { name, collectionId: collection.id, folderId: folder.id, url: "https://api.example/users", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" },
    client: "web",
  });
  return { collection, folder, request };
}

const row = (page, id) => page.locator(`.tree-row[data-node-id="${id}"]`);
async function openRequest(page, id) {
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await row(page, id).locator(".tree-label").click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
}
const waitStatus = (page, text) => page.waitForFunction((want) => document.querySelector(".collections-status")?.textContent === want, text);
const callsTo = (method) => run.standin.callsTo(method);
async function until(check, what) {
  for (let i = 0; i < 200; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`waited in vain for ${what}`);
}

/**
 * Stops Playwright's clock (installed before the load, flowing until now): from here the test moves
 * it. A flowing clock can run ahead of the wall clock while the page is busy, so a wait the page
 * began before the stop may have used some of its time already.
 */
async function stopClock(page) {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 50);
}

describe("the change feed", () => {
  it("Bea renames a request: the tree shows the new name without a reload", async () => {
    const { request } = await seeded();
    const page = await open();
    await openRequest(page, request.id);
    await until(() => callsTo("WatchChanges").length > 0, "the stream");
    const { id, collectionId, folderId, url, method, protocol, settingsJson } = request;
    await as("Bea", "SaveRequest", { request: { id, collectionId, folderId, url, method, protocol, settingsJson, name: "Renamed by Bea" }, expectedVersion: "1", client: "web" });
    await page.waitForFunction((id) => document.querySelector(`.tree-row[data-node-id="${id}"]`)?.textContent?.includes("Renamed by Bea"), request.id, { timeout: 5_000 });
    // The open tab follows the stored record too: nothing was typed into it.
    assert.match(await page.locator(".request-tab.active").textContent(), /Renamed by Bea/);
    assert.equal(callsTo("ListCollections").length >= 2, true);
  });

  it("streams that end at once are opened at most 11 times in 10 s", async () => {
    run.standin.state.changeStream = { end: "at-once" };
    await open();
    await until(() => callsTo("WatchChanges").length > 0, "the first stream");
    const first = Date.now();
    await new Promise((resolve) => setTimeout(resolve, 10_000 - (Date.now() - first)));
    const opens = callsTo("WatchChanges").length;
    assert.ok(opens >= 2 && opens <= 11, `opened ${opens} streams`);
  });

  it("a failing stream reopens at 0, 5, 15, 35, 75 and 135 s, each after a ListChanges; refused, it polls every 10 s", async () => {
    run.standin.fault("WatchChanges", { code: "Unavailable", message: "unavailable" });
    const page = await open({ beforeGoto: (p) => p.clock.install() });
    const kinds = () => run.standin.calls.filter((c) => /\/(WatchChanges|ListChanges)$/.test(c.path)).map((c) => c.path.split("/").pop());
    await until(() => kinds().length >= 2, "the first stream and its catch-up");
    await stopClock(page);
    let seen = kinds().length;
    // Each step: nothing until shortly before the gap, the reopen by half a second after it; the
    // first wait began before the stop (see stopClock), every later one when the clock stood.
    for (const [gap, early, late] of [[5, 2500, 500], [10, 500, 500], [20, 500, 500], [40, 500, 500], [60, 500, 500]]) {
      await page.clock.runFor(gap * 1000 - early);
      assert.equal(kinds().length, seen, `nothing before ${gap} s: ${JSON.stringify(run.standin.calls.map((c) => c.path.split("/").pop()))}`);
      await page.clock.runFor(early + late);
      await until(() => kinds().length >= seen + 2, `the reopen after ${gap} s`);
      seen = kinds().length;
    }
    // Every open is followed by its catch-up.
    const pairs = kinds();
    assert.ok(pairs.length >= 12 && pairs.length % 2 === 0, JSON.stringify(pairs));
    assert.deepEqual(pairs, Array.from({ length: pairs.length / 2 }, () => ["WatchChanges", "ListChanges"]).flat());
    await tab.close();
    tab = undefined;

    run.standin.reset();
    run.standin.state.tokens.add("tok");
    run.standin.fault("WatchChanges", { code: "Unimplemented", message: "not here" });
    const polling = await open({ beforeGoto: (p) => p.clock.install() });
    await until(() => callsTo("ListChanges").length === 1, "the first poll");
    await stopClock(polling);
    for (const [n, early] of [[2, 2500], [3, 500]]) {
      await polling.clock.runFor(10_000 - early);
      assert.equal(callsTo("ListChanges").length, n - 1, JSON.stringify(run.standin.calls.map((c) => c.path.split("/").pop())));
      await polling.clock.runFor(early + 500);
      await until(() => callsTo("ListChanges").length === n, `poll ${n}`);
    }
    assert.equal(callsTo("WatchChanges").length, 1);
  });
});

describe("presence", () => {
  it("five others editing show four avatars and +1; leaving the page says left with no object", async () => {
    const { request } = await seeded();
    run.standin.state.heartbeatSeconds = 1;
    const names = ["Ann Archer", "Bob Brown", "Cy Cole", "Dee Dunn", "Eve"];
    await fetch(`${run.standin.origin}/__standin/collaboration/presence`, {
      method: "POST",
      body: JSON.stringify({ entries: names.map((userName, i) => ({ userId: `user-${i}`, userName, objectId: request.id, state: "editing" })) }),
    });
    const page = await open();
    await openRequest(page, request.id);
    await page.waitForSelector(".presence-more");
    assert.deepEqual(await page.locator(".presence-avatar").allTextContents(), ["AA", "BB", "CC", "DD"]);
    assert.equal(await page.locator(".presence-more").textContent(), "+1");
    assert.match(await page.locator(".presence-caption").textContent(), /are editing this request$/);
    assert.equal(await page.locator(".presence-avatar").first().getAttribute("title"), "Ann Archer is editing this (web)");
    const beat = callsTo("UpdatePresence").at(-1).request;
    assert.deepEqual([beat.objectKind, beat.objectId, beat.state, beat.client], ["request", request.id, "viewing", "web"]);
    // Typing makes the beat say editing.
    await page.getByRole("textbox", { name: "URL", exact: true }).fill("https://api.example/users?x=1");
    await until(() => callsTo("UpdatePresence").at(-1).request.state === "editing", "an editing beat");

    const before = callsTo("UpdatePresence").length;
    await page.goto("about:blank");
    await until(() => callsTo("UpdatePresence").length > before, "the beat on page hide");
    const left = callsTo("UpdatePresence").at(-1).request;
    assert.deepEqual([left.state, left.objectId ?? "", left.objectKind ?? ""], ["left", "", ""]);
  });
});

describe("a request deleted elsewhere", () => {
  it("shows who deleted it with Restore; Restore brings it back, or says it is no longer in the trash", async () => {
    const { request } = await seeded();
    const page = await open();
    await openRequest(page, request.id);
    await until(() => callsTo("WatchChanges").length > 0, "the stream");
    await new Promise((resolve) => setTimeout(resolve, 200));
    await as("Bea", "DeleteRequest", { id: request.id });
    const mark = page.locator(".deleted-elsewhere");
    await mark.getByText("Deleted by Bea.").waitFor();
    await mark.getByRole("button", { name: "Restore" }).click();
    await mark.waitFor({ state: "detached" });
    await row(page, request.id).waitFor();

    await as("Bea", "DeleteRequest", { id: request.id });
    await mark.waitFor();
    const { items } = await as("Bea", "ListTrash", org);
    await as("Bea", "DeleteTrashItem", { id: items[0].id });
    await mark.getByRole("button", { name: "Restore" }).click();
    await waitStatus(page, "This request is no longer in the trash.");
  });
});

describe("sharing", () => {
  it("a public link and its embed; without a link the item link, saying why", async () => {
    const { request } = await seeded("A&B");
    run.standin.state.shareToken = "tok1";
    const page = await open();
    const share = async () => {
      const closed = page.locator('.tree-toggle[aria-expanded="false"]');
      while ((await closed.count()) > 0) await closed.first().click();
      await page.getByRole("button", { name: "Actions for A&B" }).click();
      await page.getByRole("menuitem", { name: "Share" }).click();
      await page.getByRole("dialog", { name: "Share request" }).waitFor();
    };
    await share();
    await page.waitForSelector("[data-share=embed]");
    const code = await page.locator("[data-share=embed]").inputValue();
    assert.ok(code.startsWith(`<iframe src="${run.pageOrigin}/share/tok1?embed=1" title="Quelvar request: A&amp;B" width="100%" height="720" loading="lazy"`), code);
    assert.equal(code.split("\n")[1], "<!-- Anyone with this link can view this read-only request. Secrets are masked. -->");
    assert.equal(await page.locator("[data-share=link]").inputValue(), `${run.pageOrigin}/share/tok1`);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });

    run.standin.fault("CreateRequestShareLink", { code: "Internal", message: "no links" });
    await share();
    await page.getByRole("dialog").getByText("Share link could not be created.").waitFor();
    assert.ok((await page.locator("[data-share=link]").inputValue()).endsWith(`#share?id=${request.id}&type=request`));
    assert.match(await page.locator("[data-share=embed]").inputValue(), /\n<!-- Viewers sign in inside the frame and must have access to the shared workspace\. -->$/);
  });
});

describe("comments", () => {
  it("checks the text, posts with Ctrl+Enter, and resolving the only thread takes the count from 1 to 0", async () => {
    const { request } = await seeded();
    const page = await open();
    await openRequest(page, request.id);
    await page.getByRole("button", { name: "Comments", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Comments" });
    const box = dialog.getByRole("textbox", { name: "Write a comment" });
    await dialog.getByRole("button", { name: "Post" }).click();
    await dialog.getByText("Write something first.").waitFor();
    await box.fill("x".repeat(5001));
    await dialog.getByRole("button", { name: "Post" }).click();
    await dialog.getByText("A comment can be up to 5000 characters.").waitFor();
    assert.equal(callsTo("CreateRequestComment").length, 0);
    await box.fill("Why GET?");
    await box.press("Control+Enter");
    await dialog.locator(".comment-body", { hasText: "Why GET?" }).waitFor();
    assert.equal(callsTo("CreateRequestComment").at(-1).request.requestVersion, "1");
    assert.match(await dialog.locator(".comment-meta").textContent(), /on the current version/);
    await page.getByRole("button", { name: "Comments 1" }).waitFor();
    await dialog.getByRole("button", { name: "Resolve" }).click();
    await page.getByRole("button", { name: "Comments", exact: true }).waitFor();
    await dialog.getByText("No comments yet.").waitFor();
    await dialog.getByRole("checkbox", { name: "Show resolved threads" }).check();
    await dialog.getByRole("button", { name: "Reopen" }).waitFor();
  });
});

describe("unsaved drafts across a reload", () => {
  it("come back marked unsaved without the typed token; a deleted request's draft comes back as a new draft in its folder", async () => {
    const { request, collection, folder } = await seeded();
    const page = await open();
    await openRequest(page, request.id);
    await page.getByRole("textbox", { name: "URL", exact: true }).fill("https://api.example/users?page=2");
    await page.locator('.editor-tab[data-tab="Authorization"]').click();
    await page.getByRole("combobox", { name: "Authorization" }).selectOption("Bearer token");
    await page.getByRole("textbox", { name: "Token", exact: true }).fill("abc123");
    await page.reload();
    await page.waitForSelector(".collections[data-loaded=true]");
    await waitStatus(page, "Restored 1 unsaved request from your last session. Secret values you had typed were not kept: enter them again.");
    assert.equal(await page.locator(".request-tab.active .unsaved-mark").count(), 1);
    assert.equal(await page.getByRole("textbox", { name: "URL", exact: true }).inputValue(), "https://api.example/users?page=2");
    const stored = await page.evaluate(() => Object.keys(localStorage).map((key) => localStorage.getItem(key)));
    assert.equal(stored.some((value) => value.includes("abc123")), false);

    await as("demo@quelvar.example", "DeleteRequest", { id: request.id });
    // The address names the deleted request now; the collections page is where the draft comes back.
    await page.goto(`${run.pageOrigin}/collections`);
    await page.waitForSelector(".collections[data-loaded=true]");
    // The token was left out last time already: nothing typed is missing now.
    await waitStatus(page, "Restored 1 unsaved request from your last session.");
    const active = await page.locator(".request-body").getAttribute("data-request");
    assert.match(active, /^draft:/);
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await waitStatus(page, "Request saved.");
    const saved = callsTo("SaveRequest").at(-1).request.request;
    assert.deepEqual([saved.collectionId, saved.folderId, saved.url], [collection.id, folder.id, "https://api.example/users?page=2"]);
  });
});

describe("the diagnostics drawer", () => {
  it("a denied save is an issue with its code, number and title; the Terminal has its first lines", async () => {
    const { request } = await seeded();
    run.standin.fault("SaveRequest", { code: "PermissionDenied", message: "permission denied" });
    const page = await open();
    await openRequest(page, request.id);
    assert.equal(await page.getByRole("tab", { name: "Console", selected: true }).count(), 1);
    await page.getByRole("textbox", { name: "URL", exact: true }).fill("https://api.example/other");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    const issues = page.locator('[data-drawer-tab="Issues"]');
    await page.waitForFunction(() => document.querySelector('[data-drawer-tab="Issues"]')?.textContent === "Issues1");
    await issues.click();
    assert.equal(await page.locator(".drawer-issue").textContent(), "PERMISSION_DENIED · 2.1.2 · Save request failed");
    await page.getByText("The backend denied this operation. Check your organization role or sign in again after permissions were changed.").waitFor();
    await page.locator('[data-drawer-tab="Terminal"]').click();
    assert.equal(
      await page.locator(".drawer-output").textContent(),
      "$ movrane request run --active\nWorkspace terminal ready.\nUse this panel for generated commands, local tools, and future integrated shell sessions.",
    );
  });
});

describe("shortcuts", () => {
  it("? types into the search field but opens Shortcuts elsewhere; Esc closes it; Ctrl K focuses the search, selected", async () => {
    await seeded();
    const page = await open();
    const search = page.getByRole("searchbox");
    await search.click();
    await page.keyboard.type("?");
    assert.equal(await search.inputValue(), "?");
    assert.equal(await page.getByRole("dialog").count(), 0);
    await page.locator(".collections-status").click();
    await page.keyboard.type("?");
    const dialog = page.getByRole("dialog", { name: "Shortcuts" });
    await dialog.waitFor();
    assert.equal(await dialog.locator(".modal-kicker").textContent(), "Keyboard");
    assert.ok((await dialog.locator("dt").allTextContents()).includes("Ctrl K"));
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.keyboard.press("Control+k");
    const selected = await page.evaluate(() => {
      const field = document.activeElement;
      return [field?.getAttribute("type"), field.selectionStart, field.selectionEnd];
    });
    assert.deepEqual(selected, ["search", 0, 1]);
  });
});
