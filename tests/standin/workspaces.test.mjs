// The stand-in's module access and workspace deletion, with the fixtures a test sets and reset.
import { after, before, beforeEach, it } from "node:test";
import assert from "node:assert/strict";
import { connect } from "./deps.mjs";
import { demoWorkspace } from "./handlers.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";

const { Code } = connect;
let standin;
let identity;
let workspaces;

before(async () => {
  standin = await startStandin();
  identity = standinClient(standin.apiUrl, "movrane.identity.v1.IdentityService");
  workspaces = standinClient(standin.apiUrl, "movrane.workspaces.v1.WorkspaceService");
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

async function code(promise) {
  return (await failure(promise)).code;
}

it("GetModuleVisibility answers the fixture, and reset empties it", async () => {
  standin.state.moduleVisibility = [{ moduleId: "git", visible: true }];
  const answer = await identity.getModuleVisibility({ organizationId: "org-demo" });
  assert.deepEqual(answer.moduleVisibility.map((e) => [e.moduleId, e.visible]), [["git", true]]);
  standin.reset();
  standin.state.tokens.add("t");
  assert.deepEqual((await identity.getModuleVisibility({ organizationId: "org-demo" })).moduleVisibility, []);
});

it("DeleteWorkspace removes the organisation's workspace only", async () => {
  assert.equal(await code(workspaces.deleteWorkspace({ id: demoWorkspace.id, organizationId: "org-other" })), Code.NotFound);
  await workspaces.deleteWorkspace({ id: demoWorkspace.id, organizationId: "org-demo" });
  assert.equal(standin.state.workspaces.has(demoWorkspace.id), false);
  assert.equal(await code(workspaces.deleteWorkspace({ id: demoWorkspace.id, organizationId: "org-demo" })), Code.NotFound);
});

it("both need a signed-in caller", async () => {
  standin.state.tokens.clear();
  assert.equal(await code(identity.getModuleVisibility({ organizationId: "org-demo" })), Code.Unauthenticated);
  assert.equal(await code(workspaces.deleteWorkspace({ id: demoWorkspace.id, organizationId: "org-demo" })), Code.Unauthenticated);
});
