// The collection runner dialog in the real window against the stand-in and the request peer: a
// seeded collection of two requests with "Dev", two iterations and "Save to Runs history"; the
// pre-request script runs in the sandbox, where the page's and the host's objects do not exist.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let peer;
let collection;

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const probe = 'pm.request.headers.add({ key: "X-Probe", value: [typeof window, typeof localStorage, typeof fetch, typeof __QUELVAR_HOST__].join(",") });';

async function seed() {
  const as = (method, request) => standin.as("demo@quelvar.example", method, request);
  ({ collection } = await as("CreateCollection", { ...org, name: "Shop" }));
  const save = (name, url, sortOrder, scripts) =>
    as("SaveRequest", {
      request: {
        name,
        collectionId: collection.id,
        folderId: "",
        url,
        method: "GET",
        sortOrder,
        protocol: "REQUEST_PROTOCOL_HTTP",
        settingsJson: JSON.stringify({ http: { headers: [], scripts: { preRequest: scripts, postResponse: "", packages: [], snippets: [] } } }),
      },
      client: "web",
    });
  await save("First", "{{baseUrl}}/echo?n=first", 0, probe);
  await save("Second", "{{baseUrl}}/echo?n=second", 1, "");
  standin.state.environments.push({
    id: "env-dev",
    ...org,
    groupId: "",
    name: "Dev",
    variables: [{ environmentId: "env-dev", key: "baseUrl", value: peer.url, isSecret: false }],
  });
}

before(async () => {
  peer = await startRequestPeer();
  standin = await startStandin();
  standin.state.tokens.add("tok");
  await seed();
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

const setField = (selector, value, event = "input") =>
  H.run(
    `const field = document.querySelector(args[0]);
     const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
     set.call(field, args[1]);
     field.dispatchEvent(new Event(args[2], { bubbles: true }));
     return true;`,
    selector,
    value,
    event,
  );

test("the dialog runs the collection with Dev twice, lists the results and saves the run", async () => {
  await H.click(`.tree-row[data-node-id="${collection.id}"] .tree-label`);
  await H.driver.waitFor(`return document.querySelector(".directory-area button.primary") !== null;`);
  await H.click(".directory-area button.primary");
  await H.driver.waitFor(`return [...document.querySelectorAll(".runner-dialog select option")].some((o) => o.textContent === "Dev");`);
  await setField(".runner-dialog select", "env-dev", "change");
  await setField('.runner-dialog input[type="number"]', "2");
  await H.click(".runner-dialog .runner-check:last-of-type input");
  await H.click(".runner-dialog .ask-actions button.primary");
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null && document.querySelectorAll(".runner-results li").length === 4;`, 60);
  await H.driver.waitFor(`return document.querySelector(".runner-dialog .collections-note")?.textContent === "Saved to the Runs history.";`);

  const shown = await H.run(`return [...document.querySelectorAll(".runner-results li")].map((li) => [li.dataset.status, li.textContent.includes("200 OK")]);`);
  assert.deepEqual(shown, Array(4).fill(["passed", true]));
  const paths = peer.log.filter((e) => e.path === "/echo").map((e) => e.url);
  assert.deepEqual(paths, ["/echo?n=first", "/echo?n=second", "/echo?n=first", "/echo?n=second"]);
  const probes = peer.log.filter((e) => e.url === "/echo?n=first").map((e) => e.headers["x-probe"]);
  assert.deepEqual(probes, ["undefined,undefined,undefined,undefined", "undefined,undefined,undefined,undefined"]);

  const saves = standin.callsTo("SaveCollectionRun");
  assert.equal(saves.length, 1);
  const run = saves[0].request.run;
  assert.deepEqual([run.source, run.clientVersion, run.kind, run.iterations, run.total, run.passed, run.environmentName, run.target], ["app", "quelvar-app", "collection", 2, 4, 4, "Dev", "Shop"]);
  assert.equal(JSON.parse(run.resultsJson).length, 4);
});
