// The interface shell in real Chromium against the stand-in: the first-start rail, permission
// gating, workspace create and delete, the request redirect and problem cards, start-up intents,
// themes, Home's slow mark, the version tooltip and the Escape stack.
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

const userId = "user-demo";

async function open(path, { storage = {}, sessionChange = {} } = {}) {
  tab = await run.open(`${run.pageOrigin}${path}`, { storage: { "movrane.authSession": sessionRecord(sessionChange), ...storage } });
  await tab.page.waitForSelector(".frame");
  return tab.page;
}

const railIds = (page) => page.$$eval(".rail-button", (buttons) => buttons.map((b) => b.dataset.module));
const address = (page) => page.evaluate(() => location.pathname + location.search + location.hash);
const activeModule = (page) => page.$eval(".rail-button[aria-current=page]", (b) => b.dataset.module);

async function moduleAccessReady(page) {
  await page.waitForSelector('[data-check="moduleAccess"][data-status="ready"]');
  await page.waitForSelector('[data-check="workspace"][data-status="ready"]');
}

describe("entry page", () => {
  it("holds the page's settings, icons, manifest and an empty root", async () => {
    const html = await (await fetch(`${run.pageOrigin}/index.html`)).text();
    for (const part of [
      '<html lang="en">',
      '<meta charset="UTF-8" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      "<title>Quelvar</title>",
      '<link rel="icon" href="/favicon.ico" sizes="32x32" />',
      '<link rel="icon" href="/favicon.svg" type="image/svg+xml" />',
      '<link rel="apple-touch-icon" href="/apple-touch-icon.png" />',
      '<link rel="manifest" href="/site.webmanifest" />',
      '<meta name="theme-color" content="#119D8F" />',
      '<body data-clarity-mask="true">',
      '<div id="root"></div>',
    ]) {
      assert.ok(html.includes(part), part);
    }
    assert.match(html, /<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>/);
    assert.match(html, /<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/);
    const manifest = await (await fetch(`${run.pageOrigin}/site.webmanifest`)).json();
    assert.deepEqual(manifest, {
      name: "Quelvar",
      short_name: "Quelvar",
      icons: [
        { src: "/icon-192.png", sizes: "192x192", type: "image/png" },
        { src: "/icon-512.png", sizes: "512x512", type: "image/png" },
      ],
      theme_color: "#119D8F",
      background_color: "#ffffff",
      display: "standalone",
    });
    // The PNG header's width and height match the sizes the page and the manifest name.
    for (const [path, size] of [["/icon-192.png", 192], ["/icon-512.png", 512], ["/apple-touch-icon.png", 180]]) {
      const bytes = Buffer.from(await (await fetch(`${run.pageOrigin}${path}`)).arrayBuffer());
      assert.equal(bytes.subarray(1, 4).toString(), "PNG", path);
      assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [size, size], path);
    }
    const ico = Buffer.from(await (await fetch(`${run.pageOrigin}/favicon.ico`)).arrayBuffer());
    assert.deepEqual([ico.readUInt16LE(2), ico[6], ico[7]], [1, 32, 32]);
  });
});

describe("rail", () => {
  it("a first start with every permission shows the five default modules", async () => {
    run.standin.state.workspaces.clear();
    const page = await open("/");
    await moduleAccessReady(page);
    assert.deepEqual(await railIds(page), ["home", "collections", "tests", "flows", "diagrams"]);
    const betas = await page.$$eval(".rail-button", (bs) => bs.filter((b) => b.querySelector(".beta")?.textContent === "BETA").map((b) => b.dataset.module));
    assert.deepEqual(betas, ["flows", "diagrams"]);
    const [call] = run.standin.callsTo("GetModuleVisibility");
    assert.equal(call.headers["movrane-client"], "web");
    assert.deepEqual(call.request, { organizationId: "org-demo" });
    // The browser build names itself in the version tooltip.
    assert.match(await page.getAttribute(".version-button", "title"), /^Quelvar Web v1\.0\.1 \(9fbf1f30\)\nClick for details and what's new$/);
    assert.equal(await page.getAttribute(".version-button", "aria-label"), "Quelvar Web v1.0.1. Open About");
    assert.equal(await page.getByText("We use Google Analytics and Microsoft Clarity cookies", { exact: false }).count(), 0);
  });

  it("modules the server turns on appear once its answer arrives", async () => {
    run.standin.state.moduleVisibility = [{ moduleId: "git", visible: true }, { moduleId: "flows", visible: false }];
    const page = await open("/");
    await moduleAccessReady(page);
    assert.deepEqual(await railIds(page), ["home", "collections", "tests", "git", "diagrams"]);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("movrane.moduleVisibility"))).git, true);
  });

  it("without the tests permission Tests stays out, and /tests lands on Home at /", async () => {
    run.standin.state.moduleVisibility = [{ moduleId: "tests", visible: true }];
    const permissions = ["module:quelvar:view", "module:flows:view", "module:diagrams:view"];
    const page = await open("/tests", { sessionChange: { permissions, moduleVisibility: { tests: true } } });
    await moduleAccessReady(page);
    assert.deepEqual(await railIds(page), ["home", "collections", "flows", "diagrams"]);
    assert.equal(await activeModule(page), "home");
    assert.equal(await address(page), "/");
    await page.waitForSelector(".home");
  });
});

describe("paths", () => {
  for (const path of ["/collections/", "//collections"]) {
    it(`${path} shows Collections`, async () => {
      const page = await open(path);
      assert.equal(await activeModule(page), "collections");
      await page.waitForSelector(".collections");
    });
  }

  it("/Settings shows Home and the address becomes /", async () => {
    const page = await open("/Settings");
    assert.equal(await activeModule(page), "home");
    assert.equal(await address(page), "/");
  });

  it("an unknown kind of workspace path shows Page not found", async () => {
    // No server workspace: the active one is this computer's own.
    run.standin.state.workspaces.clear();
    const page = await open("/workspaces/abc/teams/x");
    await page.waitForSelector('.problem-card[data-problem="page-not-found"]');
    const card = await page.textContent(".problem-card");
    assert.match(card, /Not found/);
    assert.match(card, /Page not found/);
    assert.match(card, /There is nothing at this address\. Check the link, or open your collections\./);
    await page.getByRole("button", { name: "Open my collections" }).click();
    await page.waitForSelector(".problem-card", { state: "detached" });
    // The active workspace is not a server one, so it has no address of its own.
    assert.equal(await address(page), "/collections");
  });

  it("a workspace the list does not hold shows No access once the list has loaded", async () => {
    const page = await open("/workspaces/123e4567-e89b-42d3-a456-426614174000/collections");
    await page.waitForSelector('.problem-card[data-problem="no-access"]');
    assert.match(await page.textContent(".problem-card"), /You do not have access to this workspace/);
    assert.ok(run.standin.callsTo("ListWorkspaces").length >= 1);
  });

  it("a sharing fragment survives a module switch", async () => {
    const page = await open("/collections#share?request=r1");
    await page.click('.rail-button[data-module="tests"]');
    assert.equal(await address(page), "/tests#share?request=r1");
  });

  it("module switches keep the history: back and forward follow them", async () => {
    const page = await open("/");
    await page.click('.rail-button[data-module="collections"]');
    await page.click('.rail-button[data-module="tests"]');
    assert.equal(await address(page), "/tests");
    await page.goBack();
    await page.waitForFunction(() => document.querySelector(".rail-button[aria-current=page]")?.dataset.module === "collections");
    // The seeded workspace is a server one: its collections have its own address.
    assert.equal(await address(page), `/workspaces/${demoWorkspace.id}/collections`);
    await page.goForward();
    await page.waitForFunction(() => document.querySelector(".rail-button[aria-current=page]")?.dataset.module === "tests");
  });
});

describe("request redirect", () => {
  const first = "11111111-1111-4111-8111-111111111111";
  const second = "22222222-2222-4222-a222-222222222222";
  function seedTwoWorkspaces() {
    const { state } = run.standin;
    state.workspaces.clear();
    for (const [id, name] of [[first, "First"], [second, "Second"]]) {
      state.workspaces.set(id, { id, organizationId: "org-demo", name, description: "", ownerUserId: userId });
    }
    state.collections.set("c1", { id: "c1", organizationId: "org-demo", workspaceId: second, name: "C1" });
    state.requests.set("r1", { id: "r1", collectionId: "c1", name: "R1" });
  }

  it("finds the request's workspace and replaces the address, keeping the query", async () => {
    seedTwoWorkspaces();
    const page = await open("/requests/r1?x=1");
    await page.waitForFunction((want) => location.pathname + location.search === want, `/workspaces/${second}/requests/r1?x=1`);
    // The search asks each workspace in turn; the Collections view's own loads come after it.
    assert.deepEqual(
      run.standin.callsTo("ListCollections").slice(0, 2).map((c) => c.request.workspaceId),
      [first, second],
    );
    // Replaced, not pushed: going back leaves the app's history.
    assert.equal(await page.evaluate(() => history.length), 2);
    await page.waitForFunction((id) => document.querySelector(".picker-button")?.textContent === id, "Second");
  });

  it("a failing GetRequest shows Request not found with its action", async () => {
    seedTwoWorkspaces();
    run.standin.fault("GetRequest", { code: "Unavailable", message: "down" });
    const page = await open("/requests/r1");
    await page.waitForSelector('.problem-card[data-problem="request-not-found"]');
    const card = await page.textContent(".problem-card");
    assert.match(card, /Request not found/);
    assert.match(card, /The request may have been deleted, or it is in a workspace you cannot open\./);
    assert.equal(await page.getByRole("button", { name: "Open my collections" }).count(), 1);
  });
});

describe("workspace picker", () => {
  it("a refused CreateWorkspace still creates the workspace here; deleting it asks no server", async () => {
    run.standin.state.workspaces.clear();
    run.standin.fault("CreateWorkspace", { code: "Unavailable", message: "Workspaces are read-only right now." });
    const page = await open("/");
    await moduleAccessReady(page);
    await page.click(".picker-button");
    await page.fill('input[placeholder="Search workspaces..."]', "Team X");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForFunction(() => document.querySelector(".picker-button")?.textContent === "Team X");
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("movrane.workspaces")));
    const created = stored.find((w) => w.name === "Team X");
    assert.match(created.id, /^workspace:[0-9a-f-]{36}$/);
    assert.equal(await page.evaluate(() => localStorage.getItem("movrane.activeWorkspaceId")), created.id);
    const message = await page.textContent(".global-message");
    assert.match(message, /Workspace created on this computer only/);
    assert.match(message, /Workspaces are read-only right now\./);
    assert.equal(await page.getAttribute(".global-message", "data-tone"), "warning");

    await page.click(".picker-button");
    await page.getByRole("button", { name: "Delete workspace Team X" }).click();
    const dialog = page.getByRole("alertdialog");
    assert.match(await dialog.textContent(), /This workspace will be removed for everyone who has access\. Only the user who created it can delete it\./);
    await dialog.getByRole("button", { name: "Delete workspace" }).click();
    await page.waitForFunction(() => document.querySelector(".picker-button")?.textContent === "Main workspace");
    assert.equal(run.standin.callsTo("DeleteWorkspace").length, 0);
    assert.equal(await page.evaluate(() => localStorage.getItem("movrane.activeWorkspaceId")), "workspace:default");
  });

  it("a server workspace is deleted on the server; a refusal shows the failure message", async () => {
    const page = await open("/");
    await moduleAccessReady(page);
    run.standin.fault("DeleteWorkspace", { code: "PermissionDenied", message: "Only owners delete.", count: 1 });
    for (const expectGone of [false, true]) {
      // The picker stays open behind the confirmation.
      if ((await page.locator(".picker-popover").count()) === 0) await page.click(".picker-button");
      await page.getByRole("button", { name: "Delete workspace Demo workspace" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Delete workspace" }).click();
      if (!expectGone) {
        await page.waitForSelector(".global-message");
        const text = await page.textContent(".global-message");
        assert.match(text, /Workspace delete failed/);
        assert.match(text, /Only owners delete\./);
        assert.match(text, /Only the workspace creator can delete it\..*Check backend permissions and try again\./s);
        assert.equal(run.standin.state.workspaces.has(demoWorkspace.id), true);
      }
    }
    await page.waitForFunction(() => document.querySelector(".picker-button")?.textContent === "Main workspace");
    assert.equal(run.standin.state.workspaces.has(demoWorkspace.id), false);
    assert.deepEqual(run.standin.callsTo("DeleteWorkspace").at(-1).request, { id: demoWorkspace.id, organizationId: "org-demo" });
  });

  it("Escape closes the confirmation first, then the picker", async () => {
    const page = await open("/");
    await moduleAccessReady(page);
    await page.click(".picker-button");
    await page.getByRole("button", { name: "Delete workspace Demo workspace" }).click();
    await page.waitForSelector("[role=alertdialog]");
    await page.keyboard.press("Escape");
    await page.waitForSelector("[role=alertdialog]", { state: "detached" });
    assert.equal(await page.locator(".picker-popover").count(), 1);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".picker-popover", { state: "detached" });
    assert.equal(run.standin.callsTo("DeleteWorkspace").length, 0);
  });
});

describe("signing out", () => {
  it("Sign out ends the session everywhere and leaves the shell's stored state", async () => {
    const page = await open("/", { storage: { "quelvar.theme": "githubDark" } });
    await moduleAccessReady(page);
    await page.click(".picker-button");
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.waitForSelector(".frame", { state: "detached" });
    await page.getByText("Sign in to continue").waitFor();
    assert.equal(run.standin.callsTo("SignOut").length, 1);
    assert.equal(run.standin.state.tokens.has("tok"), false);
    const stored = await page.evaluate(() => [localStorage.getItem("movrane.authSession"), localStorage.getItem("quelvar.theme")]);
    assert.deepEqual(stored, [null, "githubDark"]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "githubDark");
  });
});

describe("intents", () => {
  const session = (page, key) => page.evaluate((k) => sessionStorage.getItem(k), key);

  it("template and migration are stored and the address is cleaned", async () => {
    const page = await open("/?template=Stripe-API&migrate=postman");
    assert.equal(await session(page, "quelvar.template"), "stripe-api");
    assert.equal(await session(page, "quelvar.migrate"), "postman");
    assert.equal(await address(page), "/");
  });

  it("a refused run link is stored empty", async () => {
    const page = await open("/?run=javascript:alert(1)");
    assert.equal(await session(page, "quelvar.run"), "");
    assert.equal(await address(page), "/");
  });

  it("pasted text is stored with its cleaned name and the fragment goes", async () => {
    const page = await open("/#paste=aGVsbG8&name=../x.txt");
    assert.deepEqual(JSON.parse(await session(page, "quelvar.paste")), { text: "hello", name: "..x.txt" });
    assert.equal(await address(page), "/");
  });
});

describe("themes", () => {
  const theme = (page) => page.evaluate(() => document.documentElement.dataset.theme);
  const cases = [
    ["bogus", "light", "dark"],
    ["monokaiLight", "monokaiLight", "monokai"],
    ["white", "white", "night"],
  ];
  for (const [stored, start, toggled] of cases) {
    it(`stored ${stored} starts as ${start} and toggles to ${toggled}`, async () => {
      const page = await open("/", { storage: { "quelvar.theme": stored } });
      assert.equal(await theme(page), start);
      await page.getByRole("button", { name: "Toggle theme" }).click();
      assert.equal(await theme(page), toggled);
    });
  }

  it("a reload keeps the theme and the rail mode", async () => {
    const page = await open("/");
    await page.getByRole("button", { name: "Toggle theme" }).click();
    await page.getByRole("button", { name: "Expand left menu" }).click();
    await page.reload();
    await page.waitForSelector(".frame");
    assert.equal(await theme(page), "dark");
    assert.equal(await page.getByRole("button", { name: "Collapse left menu" }).count(), 1);
  });
});

describe("home", () => {
  it("slow answers: Local rows by 6.5 s, then the offline-ready line", async () => {
    // The answers come well after the 6.5 s mark, so a busy machine that draws Home late still sees the rows turn Local first.
    run.standin.fault("GetModuleVisibility", { delayMs: 14_000 });
    run.standin.fault("ListWorkspaces", { delayMs: 14_000 });
    // The stored active workspace is the server's, so its answer changes no active workspace and Home
    // is not drawn anew when it arrives: the slow mark it set is still there when everything is ready.
    const storage = { "movrane.activeWorkspaceId": demoWorkspace.id, "movrane.workspaces": JSON.stringify([demoWorkspace]) };
    const page = await open("/", { storage, sessionChange: { user: { id: userId, email: "a@b.c", displayName: "ana.maria_lopez" } } });
    await page.waitForSelector(".home");
    assert.equal(await page.textContent(".home-hero h1"), "Welcome back, Ana");
    assert.equal(await page.textContent(".home-status"), "Loading modules and synchronizing your data…");
    await page.waitForSelector('[data-check="moduleAccess"][data-status="local"]', { timeout: 13_000 });
    const row = (id) => page.textContent(`[data-check="${id}"]`);
    assert.match(await row("moduleAccess"), /Using cached module access.*Local/);
    assert.match(await row("workspace"), /Using local workspaces.*Local/);
    assert.match(await row("authentication"), /Session verified/);
    assert.equal(await page.textContent(".home-status"), "Some services are slow to respond. You can continue with local data.");
    assert.equal(await page.getByRole("button", { name: "Retry sync" }).count(), 1);
    await page.waitForFunction(() => document.querySelector(".home-status")?.textContent === "Ready — some services are offline, using local data.", null, { timeout: 30_000 });
    assert.equal(await page.getByRole("button", { name: "Retry sync" }).count(), 0);
    // Tests and Diagrams are offered with the placeholder view, so only Collections and Flows count.
    assert.match(await page.textContent(".home-count"), /^2 modules on · turn modules on or off in Settings → Modules$/);
  });
});
