// Environments in the real window against the stand-in: an address naming the environment opens
// the variables panel, a local ".env" file chosen through the window's file input loads for the
// session (nothing saved, nothing stored), and the open request's header reads its value from it.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { demoWorkspace } from "../standin/handlers.mjs";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let dir;
let environment;
let request;
const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
  const settingsJson = JSON.stringify({ http: { headers: [{ id: "h", key: "X-T", value: "{{TOKEN}}", description: "", enabled: true }] } });
  ({ request } = await as("SaveRequest", { request: { collectionId: collection.id, name: "Orders", method: "GET", url: "https://api.example/orders", settingsJson }, client: "desktop" }));
  const { group } = await as("SaveEnvironmentGroup", { group: { ...org, name: "Payments", variableKeys: ["TOKEN"] } });
  ({ environment } = await as("SaveEnvironment", { environment: { ...org, groupId: group.id, name: "Staging", variables: [{ key: "TOKEN", value: "saved" }] } }));
  dir = mkdtempSync(join(tmpdir(), "quelvar-env-"));
  writeFileSync(join(dir, "test.env"), "export TOKEN='a#b'\nNOTE=abc # later\n1X=2\n");
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, `/workspaces/${demoWorkspace.id}/environments/${environment.id}`);
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("the address opens Staging's panel; a .env file from the file input overrides it for the session only", async () => {
  await H.driver.waitFor(`return document.querySelector(".variables-panel .variables-environment h3")?.textContent === "Staging · Payments";`);
  await H.click(`.tree-row[data-node-id="${request.id}"] .tree-label`);
  await H.driver.waitFor(`return document.querySelector('.variables-usage-row[data-variable="TOKEN"]')?.dataset.source === "defined";`);
  await H.driver.sendFile('.variables-file input[type="file"]', join(dir, "test.env"));
  await H.driver.waitFor(`return document.querySelector(".collections-status")?.textContent === "Loaded 2 local .env variable(s) from test.env.";`);
  const shown = await H.run(
    `const row = document.querySelector('.variables-usage-row[data-variable="TOKEN"]');
     return [row.dataset.source, row.querySelector(".variables-value").textContent,
       [...document.querySelectorAll(".variables-local .environment-sentence")].map((p) => p.textContent),
       Object.keys(localStorage).some((k) => (localStorage.getItem(k) ?? "").includes("a#b"))];`,
  );
  assert.deepEqual(shown, [
    "local",
    "••••••",
    ["test.env is loaded for this desktop session only. Values override saved environment variables and are not synced.", "2 local variable(s) override saved values in this session."],
    false,
  ]);
  assert.equal(standin.callsTo("SaveEnvironmentVariable").length, 0);
});
