// The Flows workspace in Chromium against the stand-in: "Create flow" from the collections tree,
// the saved connections (adding, renaming without a secret, deleting after asking) and the Gmail
// sign-in (unavailable, no name, polling on the page's clock, connected, expired).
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
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);

/** The page at `path` once the server's workspace list has made `workspaceId` the active one. */
async function open(path, { workspaceId = org.workspaceId, storage = {} } = {}) {
  tab = await run.open(`${run.pageOrigin}${path}`, { storage: { "movrane.authSession": sessionRecord(), ...storage } });
  await tab.page.waitForSelector(".frame");
  await tab.page.waitForFunction(
    (id) => localStorage.getItem("movrane.workspaces") !== null && localStorage.getItem("movrane.activeWorkspaceId") === id,
    workspaceId,
  );
  return tab.page;
}

async function saveRequest(collectionId, folderId, name, protocol, method, url) {
  return (await as("SaveRequest", { request: { name, collectionId, folderId, url, method, protocol, settingsJson: "{}" }, client: "web" })).request;
}

/** Collection "Orders": List (HTTP), Query (GraphQL), Live (WebSocket), an unnamed POST; folder "Sockets" holding Live only. */
async function seedOrders(workspace = org) {
  const { collection } = await as("CreateCollection", { ...workspace, name: "Orders" });
  const { folder } = await as("CreateFolder", { organizationId: workspace.organizationId, collectionId: collection.id, name: "Sockets", sortOrder: 1 });
  const list = await saveRequest(collection.id, "", "List", "REQUEST_PROTOCOL_HTTP", "GET", "{{base}}/orders");
  const query = await saveRequest(collection.id, "", "Query", "REQUEST_PROTOCOL_GRAPHQL", "POST", "{{base}}/graphql");
  await saveRequest(collection.id, "", "Live", "REQUEST_PROTOCOL_WEBSOCKET", "", "wss://example.test/live");
  await saveRequest(collection.id, "", "", "REQUEST_PROTOCOL_HTTP", "POST", "{{base}}/orders");
  await saveRequest(collection.id, folder.id, "Live feed", "REQUEST_PROTOCOL_WEBSOCKET", "", "wss://example.test/feed");
  return { collection, folder, list, query };
}

async function treeAction(page, name, action) {
  await page.waitForSelector(".collections[data-loaded=true]");
  await page.getByRole("button", { name: `Actions for ${name}`, exact: true }).click();
  await page.getByRole("menuitem", { name: action, exact: true }).click();
}

const status = (page) => page.textContent(".collections-status");

describe("Create flow from the collections tree", () => {
  it("saves a chained flow of the HTTP and GraphQL requests and opens it in Flows", async () => {
    const { query } = await seedOrders();
    const page = await open("/collections");
    await treeAction(page, "Orders", "Create flow");
    await page.waitForFunction(() => document.querySelector(".rail-button[aria-current=page]")?.dataset.module === "flows");
    await page.waitForSelector(".flows-toolbar");

    const saves = run.standin.callsTo("SaveFlow");
    assert.equal(saves.length, 1);
    const { flow, organizationId, workspaceId } = saves[0].request;
    assert.deepEqual([organizationId, workspaceId, flow.name, flow.id ?? ""], [org.organizationId, org.workspaceId, "Orders", ""]);
    const nodes = flow.nodes.map((n) => [n.id, n.kind, n.name, n.description ?? "", JSON.parse(n.configJson), n.positionX, n.positionY]);
    assert.deepEqual(nodes[0], ["start", "trigger", "Start", "Manual run", { triggerMode: "manual" }, 80, 200]);
    assert.deepEqual(nodes.slice(1).map(([id, kind, name, , , x, y]) => [id, kind, name, x, y]), [
      ["step-1", "rest", "List", 360, 200],
      ["step-2", "graphql", "Query", 640, 200],
      ["step-3", "rest", "POST {{base}}/orders", 920, 200],
    ]);
    assert.deepEqual(nodes[2][4], { requestSource: "saved", requestId: query.id, protocol: "GraphQL" });
    assert.deepEqual(flow.edges.map((e) => [e.id, e.fromNodeId, e.toNodeId]), [
      ["edge-1", "start", "step-1"],
      ["edge-2", "step-1", "step-2"],
      ["edge-3", "step-2", "step-3"],
    ]);

    assert.equal(await page.textContent(".global-message-title"), 'Created flow "Orders" with 3 step(s).');
    const [stored] = run.standin.state.flowStores.get(`${org.organizationId}/${org.workspaceId}`).values();
    assert.equal(await page.evaluate(() => sessionStorage.getItem("quelvar.flows.openInBuilder.v1")), `${org.organizationId}:${org.workspaceId}|${stored.id}`);
    assert.equal(new URL(page.url()).pathname, "/flows");
  });

  it("refuses a folder without HTTP or GraphQL requests and sends nothing", async () => {
    await seedOrders();
    const page = await open("/collections");
    await treeAction(page, "Sockets", "Create flow");
    await page.waitForFunction(() => document.querySelector(".collections-status")?.textContent === "There are no HTTP or GraphQL requests here to put in a flow.");
    assert.equal(run.standin.callsTo("SaveFlow").length, 0);
    assert.equal(await status(page), "There are no HTTP or GraphQL requests here to put in a flow.");
  });

  it("needs a workspace synced to the server", async () => {
    // The organisation has no server workspace, so the page stays in its own "workspace:default".
    run.standin.state.workspaces.clear();
    await seedOrders({ organizationId: "org-demo", workspaceId: "workspace:default" });
    const page = await open("/collections", { workspaceId: "workspace:default" });
    await treeAction(page, "Orders", "Create flow");
    await page.waitForFunction(() => document.querySelector(".collections-status")?.textContent === "Flows need a workspace synced to the server.");
    assert.equal(run.standin.callsTo("SaveFlow").length, 0);
  });

  it("is not offered when Flows is off", async () => {
    await seedOrders();
    run.standin.state.moduleVisibility = [{ moduleId: "flows", visible: false }];
    const page = await open("/collections");
    await page.waitForSelector('.rail-button[data-module="collections"]');
    await page.waitForFunction(() => document.querySelector('.rail-button[data-module="flows"]') === null);
    await page.waitForSelector(".collections[data-loaded=true]");
    await page.getByRole("button", { name: "Actions for Orders", exact: true }).click();
    await page.getByRole("menuitem", { name: "Rename", exact: true }).waitFor();
    assert.equal(await page.getByRole("menuitem", { name: "Create flow", exact: true }).count(), 0);
  });
});

async function openConnections(page) {
  await page.waitForSelector(".flows-toolbar");
  await page.getByRole("button", { name: "Saved connections", exact: true }).click();
  return page.getByRole("dialog", { name: "Saved connections" });
}

const entries = (dialog) => dialog.locator(".flows-connection-entry").allTextContents();
const stored = (name) => [...run.standin.state.connectionStores.get(`${org.organizationId}/${org.workspaceId}`).values()].find((e) => e.connection.name === name);

describe("saved connections", () => {
  it("adds PostgreSQL once its URL is there, renames it without resending the password, and renames Slack", async () => {
    const page = await open("/flows");
    const dialog = await openConnections(page);
    await dialog.getByRole("button", { name: "New connection" }).click();
    assert.equal(await dialog.getByLabel("Kind").inputValue(), "postgres");
    const add = dialog.getByRole("button", { name: "Add connection" });
    await dialog.getByLabel("Name *").fill("db");
    assert.equal(await add.isDisabled(), true);
    await dialog.getByLabel("Connection URL *").fill("postgres://db.example/app");
    assert.equal(await add.isDisabled(), false);
    await dialog.getByLabel("Password").fill("s3cret");
    await add.click();
    await dialog.getByText("Saved “db”.").waitFor();
    assert.deepEqual(await entries(dialog), ["db (PostgreSQL)"]);
    assert.equal(stored("db").secrets.password, "s3cret");

    await dialog.getByRole("button", { name: "Edit db (PostgreSQL)" }).click();
    assert.equal(await dialog.getByLabel("Password").getAttribute("placeholder"), "Unchanged");
    assert.equal(await dialog.getByLabel("Password").inputValue(), "");
    await dialog.getByLabel("Name *").fill("db main");
    await dialog.getByRole("button", { name: "Save connection" }).click();
    await dialog.getByText("Saved “db main”.").waitFor();
    const [, rename] = run.standin.callsTo("SaveFlowConnection");
    assert.equal(rename.request.name, "db main");
    assert.equal("password" in (rename.request.settings ?? {}), false);
    assert.deepEqual([stored("db main").secrets.password, stored("db main").connection.settings.connection], ["s3cret", "postgres://db.example/app"]);

    await dialog.getByRole("button", { name: "New connection" }).click();
    await dialog.getByLabel("Kind").selectOption("slack");
    await dialog.getByLabel("Name *").fill("alerts");
    await dialog.getByLabel("Incoming webhook URL *").fill("https://hooks.example/T1");
    await dialog.getByRole("button", { name: "Add connection" }).click();
    await dialog.getByText("Saved “alerts”.").waitFor();
    await dialog.getByRole("button", { name: "Edit alerts (Slack)" }).click();
    await dialog.getByLabel("Name *").fill("alerts 2");
    assert.equal(await dialog.getByRole("button", { name: "Save connection" }).isDisabled(), false);
    await dialog.getByLabel("Name *").fill("   ");
    assert.equal(await dialog.getByRole("button", { name: "Save connection" }).isDisabled(), true);
  });

  it("lists by name in any case, and deletes only after the question is answered", async () => {
    await as("SaveFlowConnection", { ...org, name: "beta", kind: "kafka", settings: { brokers: "k:9092" } });
    await as("SaveFlowConnection", { ...org, name: "Alpha", kind: "redis", settings: { connection: "redis://r" } });
    const page = await open("/flows");
    const dialog = await openConnections(page);
    await dialog.locator(".flows-connection-entry").first().waitFor();
    assert.deepEqual(await entries(dialog), ["Alpha (Redis)", "beta (Kafka)"]);

    await dialog.getByRole("button", { name: "Edit Alpha (Redis)" }).click();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    const question = page.getByRole("alertdialog");
    assert.match(await question.textContent(), /Steps that use it will fail until they pick another one\./);
    await question.getByRole("button", { name: "No" }).click();
    assert.equal(run.standin.callsTo("DeleteFlowConnection").length, 0);

    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await dialog.getByText("Deleted “Alpha”.").waitFor();
    assert.equal(run.standin.callsTo("DeleteFlowConnection").length, 1);
    assert.deepEqual(await entries(dialog), ["beta (Kafka)"]);
  });

  it("fills Gmail's SMTP server and says which password to use; the cloud note stands beside the fields", async () => {
    const page = await open("/flows");
    const dialog = await openConnections(page);
    await dialog.getByRole("button", { name: "New connection" }).click();
    assert.match(await dialog.textContent(), /Quelvar Cloud connects from the internet, so it refuses private and local addresses\./);
    await dialog.getByLabel("Kind").selectOption("smtp");
    await dialog.getByRole("button", { name: "Fill in Gmail's SMTP server" }).click();
    assert.deepEqual(
      [await dialog.getByLabel("Host *").inputValue(), await dialog.getByLabel("Port").inputValue(), await dialog.getByLabel("Encryption").inputValue()],
      ["smtp.gmail.com", "587", "starttls"],
    );
    await dialog.getByText("Use your Gmail address as the username and an app password, not your Google password.").waitFor();
  });

  it("shows a failed load with the server's text", async () => {
    run.standin.fault("ListFlowConnections", { code: "Unavailable", message: "" });
    const page = await open("/flows");
    const dialog = await openConnections(page);
    await dialog.getByText("Could not load saved connections.").waitFor({ timeout: 15_000 });
  });
});

describe("Sign in with Google", () => {
  async function gmailEditor(page) {
    const dialog = await openConnections(page);
    await dialog.getByRole("button", { name: "New connection" }).click();
    await dialog.getByLabel("Kind").selectOption("gmailapi");
    return dialog;
  }

  it("is not offered when the server has no Google sign-in", async () => {
    run.standin.state.gmailSetup = { available: false, serverClient: false, ownClient: false };
    const page = await open("/flows");
    const dialog = await gmailEditor(page);
    await dialog.getByText("Sign in with Google is not available on this server. Use an Email (SMTP) connection with a Gmail app password.").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Sign in with Google" }).count(), 0);
  });

  it("needs a name, then asks every 2 s on the page's clock and picks the connection once connected", async () => {
    const page = await open("/flows");
    await page.clock.install();
    const dialog = await gmailEditor(page);
    await dialog.getByRole("button", { name: "Sign in with Google" }).click();
    await dialog.getByText("Name the connection first.").waitFor();
    assert.equal(run.standin.callsTo("StartFlowGmailConnect").length, 0);

    await dialog.getByLabel("Name *").fill("Team mail");
    // From the press on, the page's time moves only as the test says.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    const popup = page.context().waitForEvent("page");
    await dialog.getByRole("button", { name: "Sign in with Google" }).click();
    const opened = await popup;
    assert.match(opened.url(), new RegExp(`^${run.standin.origin}/__standin/gmail/authorize\\?attempt=`));
    const asks = () => run.standin.callsTo("GetFlowGmailConnect").length;
    const askedTimes = async (n) => {
      for (let i = 0; i < 100 && asks() < n; i++) await new Promise((r) => setTimeout(r, 20));
      return asks();
    };
    await page.clock.runFor(1_999);
    assert.equal(await askedTimes(1), 0);
    await page.clock.runFor(1);
    assert.equal(await askedTimes(1), 1);
    await page.clock.runFor(1_999);
    assert.equal(await askedTimes(2), 1);
    await page.clock.runFor(1);
    assert.equal(await askedTimes(2), 2);
    const [attemptId] = run.standin.state.gmailAttempts.keys();
    assert.deepEqual(run.standin.callsTo("GetFlowGmailConnect").map((c) => c.request.attemptId), [attemptId, attemptId]);

    run.standin.gmail({ status: "connected", email: "team@example.com" });
    await page.clock.resume();
    await page.clock.runFor(2_000);
    await dialog.getByText("Gmail connected as team@example.com.").waitFor();
    await dialog.locator(".flows-connection-entry").first().waitFor();
    assert.deepEqual(await entries(dialog), ["Team mail (Gmail (Sign in with Google))"]);
    assert.equal(await dialog.locator('.flows-connection-entry[aria-current="true"]').textContent(), "Team mail (Gmail (Sign in with Google))");
    // Finished: no more asking.
    const after = asks();
    await page.clock.runFor(10_000);
    assert.equal(asks(), after);
    await opened.close();
  });

  it("gives up after 11 minutes on the page's clock, and Stop ends the asking", async () => {
    const page = await open("/flows");
    await page.clock.install();
    const dialog = await gmailEditor(page);
    await dialog.getByLabel("Name *").fill("Team mail");
    let popup = page.context().waitForEvent("page");
    await dialog.getByRole("button", { name: "Sign in with Google" }).click();
    await (await popup).close();
    await page.clock.runFor(11 * 60_000);
    await dialog.getByText("The sign-in link expired. Try again.").waitFor();

    popup = page.context().waitForEvent("page");
    await dialog.getByRole("button", { name: "Sign in with Google" }).click();
    await (await popup).close();
    await dialog.getByRole("button", { name: "Stop" }).click();
    await dialog.getByText("Stopped waiting for the Google sign-in.").waitFor();
    const before = run.standin.callsTo("GetFlowGmailConnect").length;
    await page.clock.runFor(10_000);
    assert.equal(run.standin.callsTo("GetFlowGmailConnect").length, before);
  });

  it("shows the server's failure message, or its own when there is none", async () => {
    const page = await open("/flows");
    await page.clock.install();
    const dialog = await gmailEditor(page);
    await dialog.getByLabel("Name *").fill("Team mail");
    const popup = page.context().waitForEvent("page");
    await dialog.getByRole("button", { name: "Sign in with Google" }).click();
    await (await popup).close();
    run.standin.gmail({ status: "failed", message: "" });
    await page.clock.runFor(2_000);
    await dialog.getByText("Gmail was not connected.").waitFor();
  });
});
