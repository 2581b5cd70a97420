// The stand-in's diagrams: versions with their authors, the stale update, node counts, the
// history days a test sets, Bea's writes through as(), faults on these methods and reset.
import { after, before, beforeEach, it } from "node:test";
import assert from "node:assert/strict";
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";
import { demoWorkspace } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";

const { Code, ConnectError, createClient } = connect;
let standin;
let diagrams;
const where = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const map = JSON.stringify({ version: 1, name: "M", nodes: [{ id: "a" }, { id: "b" }, { id: "c" }], edges: [], groups: [] });

before(async () => {
  standin = await startStandin();
  const transport = connectNode.createConnectTransport({
    baseUrl: standin.apiUrl,
    httpVersion: "1.1",
    useBinaryFormat: true,
    interceptors: [(next) => (req) => (req.header.set("authorization", "Bearer t"), next(req))],
  });
  diagrams = createClient(services.get("movrane.diagrams.v1.DiagramsService"), transport);
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

async function code(promise) {
  try {
    await promise;
  } catch (error) {
    return ConnectError.from(error).code;
  }
  assert.fail("the call did not fail");
}

const create = (fields = {}) => diagrams.createDiagram({ diagram: { ...where, name: "Flow", kind: "flowchart", source: "flowchart LR", graphJson: "{}", ...fields } });

it("keeps every save as a version; a stale update is aborted and changes nothing", async () => {
  const { diagram: first } = await create();
  assert.deepEqual([first.version, first.createdBy, first.updatedBy, first.nodeCount], [1n, "user-demo", "user-demo", 0]);
  const { diagram: second } = await diagrams.updateDiagram({ diagram: { ...first, name: "Flow 2", version: 1n } });
  assert.deepEqual([second.id, second.version, second.name, second.createdAt], [first.id, 2n, "Flow 2", first.createdAt]);
  assert.equal(await code(diagrams.updateDiagram({ diagram: { ...first, name: "late", version: 1n } })), Code.Aborted);
  assert.equal((await diagrams.getDiagram({ ...where, id: first.id })).diagram.name, "Flow 2");
  const { versions, historyDays } = await diagrams.listDiagramVersions({ ...where, id: first.id });
  assert.deepEqual(versions.map((v) => [v.version, v.name]), [[2n, "Flow 2"], [1n, "Flow"]]);
  assert.equal(historyDays, 30);
  assert.equal((await diagrams.getDiagramVersion({ ...where, id: first.id, version: 1n })).diagram.name, "Flow");
  assert.equal(await code(diagrams.getDiagramVersion({ ...where, id: first.id, version: 9n })), Code.NotFound);
});

it("counts the nodes of a service map only, and lists summaries of the workspace's diagrams", async () => {
  const { diagram: mapped } = await create({ kind: "service_map", source: "", graphJson: map });
  await create({ kind: "flowchart", graphJson: map });
  await create({ workspaceId: "other" });
  const { diagrams: listed } = await diagrams.listDiagrams(where);
  assert.deepEqual(listed.map((d) => [d.kind, d.nodeCount]), [["service_map", 3], ["flowchart", 0]]);
  assert.equal(listed[0].id, mapped.id);
  assert.equal(await code(diagrams.getDiagram({ ...where, workspaceId: "other", id: mapped.id })), Code.NotFound);
});

it("Bea's write through as() is hers; history days follow the state; delete answers not found afterwards", async () => {
  const { diagram } = await create();
  const answer = await standin.as("bea@quelvar.example", "UpdateDiagram", { diagram: { ...where, id: diagram.id, name: "Bea's", kind: "flowchart", version: "1" } });
  assert.deepEqual([answer.diagram.version, answer.diagram.updatedBy, answer.diagram.createdBy], ["2", "user-bea", "user-demo"]);
  standin.state.diagramHistoryDays = 0;
  const { versions, historyDays } = await diagrams.listDiagramVersions({ ...where, id: diagram.id });
  assert.deepEqual([historyDays, versions.map((v) => v.createdBy)], [0, ["user-bea", "user-demo"]]);
  await diagrams.deleteDiagram({ ...where, id: diagram.id });
  try {
    await diagrams.deleteDiagram({ ...where, id: diagram.id });
    assert.fail("deleted twice");
  } catch (error) {
    assert.deepEqual([ConnectError.from(error).code, ConnectError.from(error).rawMessage], [Code.NotFound, "diagram not found"]);
  }
});

it("faults reach the diagram methods, and reset empties the diagrams", async () => {
  await create();
  standin.fault("UpdateDiagram", { code: "PermissionDenied", count: 1 });
  const { diagrams: listed } = await diagrams.listDiagrams(where);
  assert.equal(await code(diagrams.updateDiagram({ diagram: { ...listed[0], ...where, version: 1n } })), Code.PermissionDenied);
  assert.equal((await diagrams.updateDiagram({ diagram: { ...listed[0], ...where, version: 1n } })).diagram.version, 2n);
  assert.equal(await code(diagrams.createDiagram({})), Code.InvalidArgument);
  standin.state.diagramHistoryDays = 7;
  standin.reset();
  assert.equal(standin.state.diagrams.size, 0);
  assert.equal(standin.state.diagramHistoryDays, 30);
});
