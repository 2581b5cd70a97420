// The Collections workspace in the real window against the stand-in: a save from the desktop
// carries the desktop client, and a restart brings back the open request and its folder chain.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";
import { waitForWindow } from "./lib/x11.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";

let H;
let standin;
let windowId;
let seeded;

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

async function seed() {
  const as = (method, request) => standin.as("demo@quelvar.example", method, request);
  const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
  const { folder } = await as("CreateFolder", { organizationId: "org-demo", collectionId: collection.id, name: "Users", sortOrder: 1 });
  const save = async (name, folderId) =>
    (await as("SaveRequest", { request: { name, collectionId: collection.id, folderId, url: "https://api.example/x", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" }, client: "web" })).request;
  return { collection, folder, top: await save("Top", ""), inside: await save("List users", folder.id) };
}

const loaded = `return document.querySelector(".collections[data-loaded=true]") !== null;`;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  seeded = await seed();
  H = await Harness.start();
  [windowId] = await waitForWindow();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(loaded);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("a save from the desktop says client desktop; a restart brings back the request and its folder chain", async () => {
  const { inside, folder, top } = seeded;
  // The first load opens the tree's first request (inside Users) and expands its chain; open Top too.
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${inside.id}"]') !== null;`);
  await H.click(`.tree-row[data-node-id="${top.id}"] .tree-label`);
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${top.id}"]') !== null;`);
  await H.run(
    `const input = document.querySelector(".request-url");
     const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), "value").set;
     set.call(input, "https://api.example/desktop");
     input.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
  );
  await H.click('.request-line button[type="submit"]');
  await H.driver.waitFor(`return document.querySelector(".collections-status")?.textContent === "Request saved.";`);
  const [save] = standin.callsTo("SaveRequest");
  assert.deepEqual([save.request.client, save.request.request.url, save.headers["movrane-client"]], ["desktop", "https://api.example/desktop", "desktop"]);

  // Closed as a user closes it, so the page's storage is written out; then started again.
  windowId = await H.relaunch();
  await H.run(`history.replaceState(null, "", "/collections"); location.reload(); return true;`);
  await H.driver.waitFor(loaded);
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${top.id}"]') !== null;`);
  const shown = await H.run(
    `return {
       url: document.querySelector(".request-url").value,
       tabs: [...document.querySelectorAll('.request-tab button[role="tab"]')].map((b) => [b.textContent, b.getAttribute("aria-selected")]),
       chainOpen: document.querySelector('.tree-row[data-node-id="${folder.id}"] .tree-toggle')?.getAttribute("aria-expanded"),
       rowShown: document.querySelector('.tree-row[data-node-id="${inside.id}"]') !== null,
     };`,
  );
  assert.deepEqual(shown, {
    url: "https://api.example/desktop",
    tabs: [["List users", "false"], ["Top", "true"]],
    chainOpen: "true",
    rowShown: true,
  });
});
