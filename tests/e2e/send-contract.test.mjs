// Send in the real window with the collection's API contract: an answer that breaks the schema
// shows a failed contract test in the response's Tests tab, and a request the document does not
// describe writes its warning to the console, against the recording request peer.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

// The contract as the collection's panel stores it: the document with its responses.
const contract = {
  enabled: true,
  source: "pets.yaml",
  savedAt: "2026-12-01T10:00:00.000Z",
  spec: {
    openapi: "3.0.3",
    info: { title: "Pets", version: "1.0" },
    servers: [{ url: "/api/v1" }],
    paths: {
      "/pets": {
        get: {
          responses: {
            200: { description: "The pets", content: { "application/json": { schema: { type: "array", items: { $ref: "#/components/schemas/Pet" } } } } },
          },
        },
      },
    },
    components: { schemas: { Pet: { type: "object", required: ["id", "name"], properties: { id: { type: "integer" }, name: { type: "string" } } } } },
  },
};

let H;
let standin;
let peer;
let request;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  peer = await startRequestPeer();
  peer.answers["/api/v1/pets"] = { status: 200, headers: { "content-type": "application/json" }, body: '[{"id":1}]' };
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Pets" });
  standin.state.collections.get(collection.id).settingsJson = JSON.stringify({ contract });
  ({ request } = await as("SaveRequest", {
    request: { name: "List pets", collectionId: collection.id, url: `${peer.url}/api/v1/pets`, method: "GET", settingsJson: "{}" },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

async function send() {
  const sent = peer.log.length;
  await H.driver.waitFor(`return document.querySelector("button.request-send") !== null;`);
  await H.click("button.request-send");
  await H.driver.waitFor(`return document.querySelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])') !== null;`);
  assert.equal(peer.log.length, sent + 1);
}

test("an answer that breaks the schema fails the contract test in the Tests tab", async () => {
  await send();
  assert.equal(peer.log.at(-1).path, "/api/v1/pets");
  await H.click('.response-panel .editor-tab[data-tab="Tests"]');
  await H.driver.waitFor(`return document.querySelector(".response-tests") !== null;`);
  const tests = await H.run(
    `return [...document.querySelectorAll(".response-tests li")].map((li) => ({ passed: li.dataset.passed, name: li.querySelector(".test-name").textContent, text: li.textContent }));`,
  );
  const contractTests = tests.filter((t) => t.name.startsWith("Contract:"));
  assert.equal(contractTests.length, 1, JSON.stringify(tests));
  assert.equal(contractTests[0].passed, "false");
  assert.match(contractTests[0].text, /\$\[0\]\.name is required but missing/);
});

test("a request the document does not describe writes the warning to the console", async () => {
  await H.run(
    `const input = document.querySelector(".request-url");
     Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), "value").set.call(input, args[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    `${peer.url}/api/v1/nope`,
  );
  await send();
  await H.driver.waitFor(
    `return [...document.querySelectorAll(".diagnostics-drawer [data-level]")].some((e) => e.textContent.includes("is not in the OpenAPI document"));`,
  );
  const line = await H.run(`return [...document.querySelectorAll(".diagnostics-drawer [data-level]")].find((e) => e.textContent.includes("is not in the OpenAPI document")).textContent;`);
  assert.match(line, /Contract: GET \/api\/v1\/nope is not in the OpenAPI document, so its response was not checked\./);
});
