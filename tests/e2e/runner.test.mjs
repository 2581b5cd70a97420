// The collection runner dialog in the real window against the stand-in and the request peer: a
// seeded collection of two requests with "Dev", two iterations and "Save to Runs history"; the
// pre-request script runs in the sandbox, where the page's and the host's objects do not exist.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { startStandin } from "../standin/standin.mjs";
import { openRunner, seedCollection, seedEnvironment, setField, startInCollections } from "./lib/runner.mjs";

let H;
let standin;
let peer;
let collection;

const probe = 'pm.request.headers.add({ key: "X-Probe", value: [typeof window, typeof localStorage, typeof fetch, typeof __QUELVAR_HOST__].join(",") });';

async function seed() {
  collection = await seedCollection(standin, "Shop", [
    { name: "First", url: "{{baseUrl}}/echo?n=first", preRequest: probe },
    { name: "Second", url: "{{baseUrl}}/echo?n=second" },
  ]);
  seedEnvironment(standin, "env-dev", "Dev", { baseUrl: peer.url });
}

before(async () => {
  peer = await startRequestPeer();
  standin = await startStandin();
  standin.state.tokens.add("tok");
  await seed();
  H = await startInCollections(standin);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

test("the dialog runs the collection with Dev twice, lists the results and saves the run", async () => {
  await openRunner(H, collection.id, "env-dev");
  await setField(H, '.runner-dialog input[type="number"]', "2");
  await H.click(".runner-dialog .runner-check:last-of-type input");
  await H.click(".runner-dialog .ask-actions button.primary");
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null && document.querySelectorAll(".runner-results > li").length === 4;`, 60);
  await H.driver.waitFor(`return document.querySelector(".runner-dialog .collections-note")?.textContent === "Saved to the Runs history.";`);

  const shown = await H.run(`return [...document.querySelectorAll(".runner-results > li")].map((li) => [li.dataset.status, li.textContent.includes("200 OK")]);`);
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

  // The JSON report lands in the download directory under the run's name.
  const downloads = H.user.dirs.downloads;
  const reports = () => (existsSync(downloads) ? readdirSync(downloads).filter((name) => name.endsWith(".json")) : []);
  await H.click(".runner-downloads button:first-child");
  // The file shows as soon as it is created; it is read once it is whole.
  let report = null;
  for (let i = 0; i < 100 && report === null; i += 1) {
    try {
      if (reports().length === 1) report = JSON.parse(readFileSync(join(downloads, reports()[0]), "utf8"));
    } catch {
      // Still being written.
    }
    if (report === null) await new Promise((done) => setTimeout(done, 100));
  }
  assert.equal(reports().length, 1, `downloads: ${existsSync(downloads) ? readdirSync(downloads).join(", ") : "none"}`);
  assert.match(reports()[0], /^Shop-run-.+\.json$/);
  assert.ok(report !== null, "the report was read whole");
  assert.deepEqual([report.schemaVersion, report.kind], [1, "collection"]);
});
