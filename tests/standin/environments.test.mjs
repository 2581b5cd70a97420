// The stand-in's environment writes: groups and environments created and replaced, variables
// added, replaced and removed on the stored environment, deletes, unknown ids refused, the call log.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";
import { startStandin } from "./standin.mjs";
import { demoWorkspace } from "./handlers.mjs";

const { Code, ConnectError, createClient } = connect;
let standin;
let quelvar;
const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return ConnectError.from(error);
  }
  assert.fail("the call did not fail");
}

before(async () => {
  standin = await startStandin();
  const transport = connectNode.createConnectTransport({
    baseUrl: standin.apiUrl,
    httpVersion: "1.1",
    interceptors: [(next) => (req) => (req.header.set("authorization", "Bearer tok"), next(req))],
  });
  quelvar = createClient(services.get("movrane.quelvar.v1.QuelvarService"), transport);
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("tok");
});

describe("environment writes", () => {
  it("creates and replaces a group, with its keys de-duplicated, and lists it", async () => {
    const { group } = await quelvar.saveEnvironmentGroup({ group: { ...org, name: "Payments", variableKeys: ["host", "host", "token"] } });
    assert.match(group.id, /^[0-9a-f-]{36}$/);
    assert.deepEqual(group.variableKeys, ["host", "token"]);
    const renamed = (await quelvar.saveEnvironmentGroup({ group: { ...group, name: "Billing", variableKeys: ["host"] } })).group;
    assert.equal(renamed.createdAt, group.createdAt);
    const { groups } = await quelvar.listEnvironmentGroups(org);
    assert.deepEqual(groups.map((g) => [g.id, g.name, g.variableKeys]), [[group.id, "Billing", ["host"]]]);
  });

  it("keeps variables on the environment: added, replaced, removed", async () => {
    const { environment } = await quelvar.saveEnvironment({ environment: { ...org, groupId: "g1", name: "Staging" } });
    await quelvar.saveEnvironmentVariable({ variable: { environmentId: environment.id, key: "host", value: "a", isSecret: false } });
    await quelvar.saveEnvironmentVariable({ variable: { environmentId: environment.id, key: "token", value: "t", isSecret: true } });
    await quelvar.saveEnvironmentVariable({ variable: { environmentId: environment.id, key: "host", value: "b", isSecret: false } });
    let listed = (await quelvar.listEnvironments({ ...org, groupId: "" })).environments;
    assert.deepEqual(listed[0].variables.map((v) => [v.key, v.value, v.isSecret]), [["host", "b", false], ["token", "t", true]]);
    await quelvar.deleteEnvironmentVariable({ environmentId: environment.id, key: "host" });
    listed = (await quelvar.listEnvironments({ ...org, groupId: "" })).environments;
    assert.deepEqual(listed[0].variables.map((v) => v.key), ["token"]);
    await quelvar.deleteEnvironment({ id: environment.id });
    assert.equal((await quelvar.listEnvironments({ ...org, groupId: "" })).environments.length, 0);
    const logged = standin.calls.map((c) => c.path.split("/").pop());
    for (const method of ["SaveEnvironment", "SaveEnvironmentVariable", "DeleteEnvironmentVariable", "DeleteEnvironment"]) assert.ok(logged.includes(method), method);
  });

  it("refuses unknown ids, blank names and callers who are not signed in", async () => {
    assert.equal((await failure(quelvar.deleteEnvironment({ id: "nope" }))).code, Code.NotFound);
    assert.equal((await failure(quelvar.saveEnvironmentVariable({ variable: { environmentId: "nope", key: "a" } }))).code, Code.NotFound);
    assert.equal((await failure(quelvar.saveEnvironmentGroup({ group: { ...org, name: "  " } }))).code, Code.InvalidArgument);
    assert.equal((await failure(quelvar.saveEnvironment({ environment: { ...org, id: "missing", name: "X" } }))).code, Code.NotFound);
    standin.state.tokens.delete("tok");
    assert.equal((await failure(quelvar.saveEnvironment({ environment: { ...org, name: "X" } }))).code, Code.Unauthenticated);
  });
});
