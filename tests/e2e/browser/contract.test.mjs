// Contract checks in Chromium against the stand-in and the recording request peer: "pets.yaml"
// attached in the collection's panel (the settings written with the rest kept), a run whose
// answers break and then fit the schema, an undocumented request's warning, a new version's
// change summary, a file that does not parse, and the switch.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

const shots = fileURLToPath(new URL("../../../build/screenshots/", import.meta.url));
const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

// Written for this test: one server "/api/v1", GET /pets answers 200 with a list of Pet.
const petsYaml = (withPets200 = true) => `openapi: 3.0.3
info:
  title: Pets
  version: "1.0"
servers:
  - url: /api/v1
paths:
  /pets:
    get:
      responses:
${withPets200 ? `        "200":
          description: The pets
          content:
            application/json:
              schema:
                type: array
                items:
                  $ref: "#/components/schemas/Pet"
` : ""}        "404":
          description: None
components:
  schemas:
    Pet:
      type: object
      required: [id, name]
      properties:
        id:
          type: integer
        name:
          type: string
`;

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
  peer.answers = {};
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);
const otherSettings = { variables: { keep: "me" }, scripts: { http: { preRequest: "// kept", postResponse: "" } }, docs: { note: "kept too" } };

async function seed() {
  const { collection } = await as("CreateCollection", { ...org, name: "Pets" });
  run.standin.state.collections.get(collection.id).settingsJson = JSON.stringify(otherSettings);
  const save = (name, url, sortOrder) =>
    as("SaveRequest", {
      request: { name, collectionId: collection.id, folderId: "", url, method: "GET", sortOrder, protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: JSON.stringify({ http: { headers: [] } }) },
      client: "web",
    });
  await save("List pets", "{{baseUrl}}/api/v1/pets", 0);
  await save("Nope", "{{baseUrl}}/api/v1/nope", 1);
  run.standin.state.environments.push({ id: "env-dev", ...org, groupId: "", name: "Dev", variables: [{ environmentId: "env-dev", key: "baseUrl", value: peer.url, isSecret: false }] });
  return collection;
}

async function open(collection) {
  // The server road, so no agent or extension of the machine takes part.
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord({}), "quelvar.web.sendVia": "server" } });
  const page = tab.page;
  await page.waitForSelector(".collections[data-loaded=true]");
  await page.click(`.tree-row[data-node-id="${collection.id}"] .tree-label`);
  await page.waitForSelector(".contract-panel");
  return page;
}

const attach = (page, name, text, mimeType = "application/yaml") =>
  page.setInputFiles(".contract-attach input[type=file]", { name, mimeType, buffer: Buffer.from(text) });

const contractUpdates = () =>
  run.standin.callsTo("UpdateCollection").map((c) => JSON.parse(c.request.collection.settingsJson));

async function runWithDev(page) {
  await page.click(".directory-area > button.primary");
  await page.selectOption(".runner-dialog select", "env-dev");
  await page.click(".runner-dialog .ask-actions button.primary");
  await page.waitForSelector(".runner-summary");
  return page.$$eval(".runner-results > li", (items) =>
    items.map((li) => ({
      status: li.dataset.status,
      tests: [...li.querySelectorAll(".runner-tests li[data-passed]")].map((t) => ({ passed: t.dataset.passed, contract: t.dataset.contract ?? null, text: t.textContent })),
      warnings: [...li.querySelectorAll(".runner-warning")].map((w) => w.textContent),
    })),
  );
}

describe("the contract of a collection", () => {
  it("attaches pets.yaml, keeps the other settings and fails then passes the run's contract test", async () => {
    const collection = await seed();
    const page = await open(collection);
    await attach(page, "pets.yaml", petsYaml());
    await page.waitForFunction(() => document.querySelector(".contract-source")?.textContent === "pets.yaml");

    const updates = contractUpdates();
    assert.equal(updates.length, 1);
    const { contract, ...rest } = updates[0];
    assert.equal(contract.source, "pets.yaml");
    assert.equal(contract.enabled, true);
    assert.ok(!Number.isNaN(Date.parse(contract.savedAt)), contract.savedAt);
    assert.deepEqual(contract.spec.servers, [{ url: "/api/v1" }]);
    assert.equal(rest.variables.keep, "me");
    assert.equal(rest.scripts.http.preRequest, "// kept");
    assert.deepEqual(rest.docs, { note: "kept too" });
    assert.equal(await page.isChecked(".contract-switch input"), true);

    peer.answers["/api/v1/pets"] = { status: 200, headers: { "content-type": "application/json" }, body: '[{"id":1}]' };
    const broken = await runWithDev(page);
    assert.deepEqual(broken[0], {
      status: "failed",
      tests: [{ passed: "false", contract: "true", text: "✗ Contract: GET /pets → 200 — expected body matches the response schema, got 1 problem $[0].name is required but missing." }],
      warnings: [],
    });
    assert.deepEqual(broken[1].tests, []);
    assert.deepEqual(broken[1].warnings, ["! Contract: GET /api/v1/nope is not in the OpenAPI document, so its response was not checked."]);
    await page.screenshot({ path: join(shots, "contract-run-failed.png") });

    await page.click(".runner-dialog .ask-actions button:not(.primary)");
    peer.answers["/api/v1/pets"] = { status: 200, headers: { "content-type": "application/json" }, body: '[{"id":1,"name":"a"}]' };
    const fine = await runWithDev(page);
    assert.deepEqual(fine[0].tests, [{ passed: "true", contract: "true", text: "✓ Contract: GET /pets → 200" }]);
    assert.equal(fine[0].status, "passed");
  });

  it("shows what a new version breaks, refuses a file that does not parse, and switches the checks off", async () => {
    const collection = await seed();
    const page = await open(collection);
    await attach(page, "pets.yaml", petsYaml());
    await page.waitForFunction(() => document.querySelector(".contract-source")?.textContent === "pets.yaml");

    await attach(page, "pets-v2.yaml", petsYaml(false));
    await page.waitForSelector(".contract-changes");
    const head = await page.textContent(".contract-head");
    assert.match(head, /^1 breaking change\(s\)/);
    assert.deepEqual(await page.$$eval(".contract-changes li", (items) => items.map((li) => li.textContent)), ["GET /pets: response 200 removed"]);
    assert.equal(await page.textContent(".contract-source"), "pets-v2.yaml");
    await page.locator(".contract-panel").screenshot({ path: join(shots, "contract-panel-changes.png") });

    await attach(page, "bad.yaml", "a: [");
    const error = await page.textContent(".contract-error");
    assert.ok(error.startsWith("Could not read bad.yaml as JSON or YAML: "), error);
    assert.equal(contractUpdates().length, 2, "a file that does not parse is not saved");

    await page.click(".contract-switch input");
    await page.waitForFunction(() => document.querySelector(".contract-switch input")?.checked === false);
    const last = contractUpdates().at(-1);
    assert.equal(last.contract.enabled, false);
    assert.equal(last.contract.source, "pets-v2.yaml");
    assert.equal(last.variables.keep, "me");
  });
});
