// The Flows workspace in the real window against the stand-in: a saved connection from the
// desktop, and the Google sign-in whose address goes to the system's opener while the page asks.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { sessionRecord } from "./lib/session.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";

let H;
let standin;
const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  H = await Harness.start();
  await H.run(
    `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
     localStorage.setItem("movrane.authSession", args[1]);
     history.replaceState(null, "", "/flows");
     location.reload();
     return true;`,
    standin.apiUrl,
    sessionRecord(),
  );
  await H.driver.waitFor(`return document.querySelector(".flows-toolbar") !== null && localStorage.getItem("movrane.activeWorkspaceId") === ${JSON.stringify(org.workspaceId)};`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

/** Types into the dialog's field labelled `label` (or picks the option `value` of a select), as React sees typing. */
function fill(label, value) {
  return H.run(
    `const dialog = document.querySelector(".flows-dialog");
     const found = [...dialog.querySelectorAll("label")].find((l) => l.textContent === args[0]);
     const field = found.htmlFor ? document.getElementById(found.htmlFor) : found.querySelector("input, select");
     const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(field, args[1]);
     field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
     return true;`,
    label,
    value,
  );
}

const entries = () => H.run(`return [...document.querySelectorAll(".flows-connection-entry")].map((e) => [e.textContent, e.getAttribute("aria-current")]);`);
const waitText = (text) => H.driver.waitFor(`return document.querySelector(".flows-dialog")?.textContent.includes(${JSON.stringify(text)}) === true;`);

test("a connection saved from the desktop is listed, with its secret kept on the server", async () => {
  await H.click(".flows-toolbar button");
  await H.driver.waitFor(`return document.querySelector(".flows-dialog") !== null;`);
  await H.click(".flows-dialog .flows-actions button.primary");
  await fill("Name *", "orders db");
  await fill("Connection URL *", "postgres://db.example/orders");
  await fill("Password", "s3cret");
  await H.click(".flows-connection-editor button[type=submit]");
  await waitText("Saved “orders db”.");
  assert.deepEqual(await entries(), [["orders db (PostgreSQL)", "true"]]);
  const [save] = standin.callsTo("SaveFlowConnection");
  assert.deepEqual([save.headers["movrane-client"], save.request.kind, save.request.settings], ["desktop", "postgres", { connection: "postgres://db.example/orders", password: "s3cret" }]);
  const [listed] = (await standin.as("demo@quelvar.example", "ListFlowConnections", org)).connections;
  assert.deepEqual(listed.settings, { connection: "postgres://db.example/orders", password: "" });
});

test("Sign in with Google hands the address to the opener, asks until connected, then lists and marks the connection", async () => {
  await H.click(".flows-dialog .flows-actions button.primary");
  await fill("Kind", "gmailapi");
  await fill("Name *", "Team mail");
  await H.driver.waitFor(`return document.querySelector(".flows-gmail button.primary") !== null;`);
  await H.click(".flows-gmail button.primary");
  const [line] = await H.waitRecorded(1);
  const [attemptId] = standin.state.gmailAttempts.keys();
  assert.equal(line, `http ${standin.origin}/__standin/gmail/authorize?attempt=${attemptId}`);
  await waitText("Finish signing in with Google in your browser. Waiting…");
  for (let i = 0; i < 100 && standin.callsTo("GetFlowGmailConnect").length < 2; i++) await new Promise((r) => setTimeout(r, 100));
  const asked = standin.callsTo("GetFlowGmailConnect");
  assert.ok(asked.length >= 2, `asked ${asked.length} times`);
  assert.ok(asked.every((call) => call.request.attemptId === attemptId));

  standin.gmail({ attemptId, status: "connected", email: "team@example.com" });
  await waitText("Gmail connected as team@example.com.");
  await H.driver.waitFor(`return [...document.querySelectorAll(".flows-connection-entry")].length === 2;`);
  assert.deepEqual(await entries(), [
    ["orders db (PostgreSQL)", null],
    ["Team mail (Gmail (Sign in with Google))", "true"],
  ]);
});
