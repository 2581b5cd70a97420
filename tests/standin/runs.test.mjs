// The stand-in's Runs history: a saved run is kept with an id and a time, is in the call log,
// is listed per organisation newest first, and a run without its collection is refused.
import { after, before, beforeEach, it } from "node:test";
import assert from "node:assert/strict";
import { connect } from "./deps.mjs";
import { demoWorkspace } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";

const { Code } = connect;
let standin;
let quelvar;

before(async () => {
  standin = await startStandin();
  quelvar = standinClient(standin.apiUrl, "movrane.quelvar.v1.QuelvarService");
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

const run = (target, over = {}) => ({ organizationId: "org-demo", workspaceId: demoWorkspace.id, collectionId: "c1", target, source: "app", iterations: 2, total: 4, durationMs: 12n, resultsJson: "[]", kind: "collection", ...over });

it("SaveCollectionRun keeps the record, logs the call and lists it newest first", async () => {
  const first = await quelvar.saveCollectionRun({ run: run("Shop") });
  await quelvar.saveCollectionRun({ run: run("Shop/Users") });
  await quelvar.saveCollectionRun({ run: run("Elsewhere", { organizationId: "org-other" }) });
  assert.notEqual(first.run.id, "");
  assert.equal(first.run.total, 4);
  const logged = standin.callsTo("SaveCollectionRun");
  assert.equal(logged.length, 3);
  assert.equal(logged[0].request.run.clientVersion ?? "", "");
  assert.equal(logged[0].request.run.iterations, 2);
  const listed = await quelvar.listCollectionRuns({ organizationId: "org-demo" });
  assert.deepEqual(listed.runs.map((r) => r.target), ["Shop/Users", "Shop"]);
  assert.deepEqual((await quelvar.listCollectionRuns({ organizationId: "org-demo", limit: 1 })).runs.map((r) => r.target), ["Shop/Users"]);
});

it("refuses a run without its collection and keeps nothing", async () => {
  assert.equal((await failure(quelvar.saveCollectionRun({ run: run("x", { collectionId: "" }) }))).code, Code.InvalidArgument);
  assert.deepEqual(standin.state.collectionRuns, []);
});
