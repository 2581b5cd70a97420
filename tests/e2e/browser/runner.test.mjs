// The collection runner dialog in Chromium, as the hosted web app sending on the server road: each
// request goes through the stand-in's StreamHttpRequest to the request peer, the scripts run in
// the page's sandbox worker, and the results, the summary and the Runs history record follow.
import { after, before, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { seedCollection, seedEnvironment } from "../lib/runs.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";

let run;
let peer;
let collection;
before(async () => {
  run = await startRun();
  peer = await startRequestPeer();
  run.standin.state.tokens.add("tok");
  collection = await seedCollection(run.standin, "Shop", [
    {
      name: "First",
      url: "{{baseUrl}}/echo?n=first",
      preRequest: 'pm.request.headers.add({ key: "X-Probe", value: [typeof window, typeof localStorage, typeof fetch].join(",") });',
      postResponse: 'pm.test("echoed", () => pm.expect(pm.response.json().url).to.equal("/echo?n=first"));',
    },
    { name: "Second", url: "{{baseUrl}}/echo?n=second" },
  ]);
  seedEnvironment(run.standin, "env-dev", "Dev", { baseUrl: peer.url });
});
after(async () => {
  await run?.close();
  await peer?.close();
});

it("runs a collection twice through the server, lists four passed results and saves the run", async () => {
  const tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord(), "quelvar.web.sendVia": "server" } });
  const page = tab.page;
  try {
    await page.waitForSelector(".collections[data-loaded=true]");
    await page.click(`.tree-row[data-node-id="${collection.id}"] .tree-label`);
    await page.click(".directory-area button.primary");
    const dialog = page.locator(".runner-dialog");
    await dialog.locator("select").selectOption("env-dev");
    await dialog.locator('input[type="number"]').first().fill("2");
    await dialog.locator(".runner-check").last().locator("input").check();
    await dialog.locator(".ask-actions button.primary").click();
    await dialog.locator(".runner-summary").waitFor({ timeout: 60_000 });
    await page.waitForFunction(() => document.querySelector(".runner-dialog .collections-note")?.textContent === "Saved to the Runs history.");

    const shown = await dialog.locator(".runner-results > li").evaluateAll((items) => items.map((li) => [li.dataset.status, li.textContent.includes("200 OK")]));
    assert.deepEqual(shown, Array(4).fill(["passed", true]));
    // Each request through the server, which fetched it from the peer in the run's order.
    assert.equal(run.standin.callsTo("StreamHttpRequest").length, 4);
    assert.equal(run.standin.callsTo("ExecuteHttpRequest").length, 0);
    assert.deepEqual(peer.log.filter((e) => e.path === "/echo").map((e) => e.url), ["/echo?n=first", "/echo?n=second", "/echo?n=first", "/echo?n=second"]);
    const probes = peer.log.filter((e) => e.url === "/echo?n=first").map((e) => e.headers["x-probe"]);
    assert.deepEqual(probes, ["undefined,undefined,undefined", "undefined,undefined,undefined"]);
    const [saved, ...more] = run.standin.callsTo("SaveCollectionRun");
    assert.deepEqual(more, []);
    const record = saved.request.run;
    assert.deepEqual([record.kind, record.iterations, record.total, record.passed, record.environmentName, record.target], ["collection", 2, 4, 4, "Dev", "Shop"]);
    assert.deepEqual(JSON.parse(record.resultsJson).map((r) => r.tests?.map((t) => t.name) ?? []), [["echoed"], [], ["echoed"], []]);
  } finally {
    await tab.close();
  }
});
