// Environment writes against the real stand-in: unique names and the group's creation, the group
// dialog's rules, deleting the selected environment, setting variables with the secret default and
// the group's key pool, the permission gate, failures reloading the lists, scope variables saved
// through the update rule, and script changes written back to the scope that defines them.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { setSession, signOut } from "../../server/auth/store";
import { createServerTransport } from "../../server/transport";
import { quelvarClient, setClientTransport } from "../../server/clients";
import { sessionRecord } from "../../test/session";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../../test/standin";
import { environmentGroupsQuery, environmentsQuery, queryKeys } from "../data";
import { selectedEnvironmentId } from "../editor/variables";
import type { Context } from "../operations";
import { enterWorkspace, markLoaded, resetCollectionsStore, setBase, useCollectionsStore } from "../store";
import { clearLocalEnv, loadLocalEnv } from "./localEnv";
import {
  afterScriptRun,
  createEnvironment,
  deleteEnvironment,
  environmentsOf,
  groupsOf,
  removeVariable,
  setVariable,
  toggleSecret,
  updateGroup,
  writeBackScriptChanges,
  writeScopeVariable,
} from "./operations";
import { selectEnvironment, useLastRun } from "./selection";

let standin: StandinChild;
let client: QueryClient;
let context: Context;
const org = { organizationId: "org-demo", workspaceId: seededWorkspaceId };

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  localStorage.clear();
  resetCollectionsStore();
  clearLocalEnv();
  setSession(sessionRecord({ organizationId: "org-demo", permissions: ["*"] }));
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  context = { client, ...org };
  enterWorkspace(org.organizationId, org.workspaceId);
  markLoaded({});
  await lists();
});
afterEach(() => {
  setClientTransport(undefined);
  signOut();
});

async function lists() {
  await client.fetchQuery(environmentGroupsQuery(org.organizationId, org.workspaceId));
  await client.fetchQuery(environmentsQuery(org.organizationId, org.workspaceId));
}
const logged = async (method: string) => (await standin.calls()).filter((c) => c.path.endsWith(`/${method}`)).map((c) => c.request as Record<string, unknown>);
const status = () => useCollectionsStore.getState().status.text;
const issues = () => useCollectionsStore.getState().issues.map((i) => i.code);
const environmentNamed = (name: string) => environmentsOf(context).find((e) => e.name === name)!;

async function seedGroup(name: string, keys: string[] = []) {
  const answer = await standin.as("demo@quelvar.example", "SaveEnvironmentGroup", { group: { ...org, name, variableKeys: keys } });
  await lists();
  return answer.group as { id: string };
}

describe("creating environments", () => {
  it('makes "staging" twice into "staging" and "staging 2", in one "No group" group, each selected', async () => {
    await createEnvironment(context, "staging");
    await createEnvironment(context, "staging");
    expect(environmentsOf(context).map((e) => e.name).sort()).toEqual(["staging", "staging 2"]);
    expect(status()).toBe('Environment "staging 2" created in No group group.');
    expect(groupsOf(context).map((g) => g.name)).toEqual(["No group"]);
    expect(await logged("SaveEnvironmentGroup")).toHaveLength(1);
    expect(selectedEnvironmentId(org.organizationId, org.workspaceId)).toBe(environmentNamed("staging 2").id);
  });

  it("matches the group name in any case, names a blank one New environment, and takes the selected one's group", async () => {
    const payments = await seedGroup("Payments");
    await createEnvironment(context, "  ", "payments");
    expect(environmentNamed("New environment").groupId).toBe(payments.id);
    await createEnvironment(context, "Prod");
    expect(environmentNamed("Prod").groupId).toBe(payments.id);
    expect(status()).toBe('Environment "Prod" created in Payments group.');
    expect(await logged("SaveEnvironmentGroup")).toHaveLength(0);
  });

  it("reports a failure with its code and keeps the lists as the server has them", async () => {
    await standin.fault("SaveEnvironment", { code: "Internal", message: "database down" });
    expect(await createEnvironment(context, "staging", "Auth")).toBeNull();
    expect(status()).toBe("database down");
    expect(issues()).toContain("REQ_ENV_CREATE");
    expect(environmentsOf(context)).toEqual([]);
    expect(groupsOf(context).map((g) => g.name)).toEqual(["Auth"]);
  });
});

describe("editing a group", () => {
  it.each([
    ["a blank name", "  ", "Environment group name is required."],
    ["another group's name in another case", "AUTH", 'Environment group "AUTH" already exists.'],
  ])("refuses %s without a call", async (_, name, text) => {
    const payments = await seedGroup("Payments");
    await seedGroup("Auth");
    expect(await updateGroup(context, groupsOf(context).find((g) => g.id === payments.id)!, name, "")).toBe(false);
    expect(status()).toBe(text);
    expect(await logged("SaveEnvironmentGroup")).toHaveLength(0);
  });

  it("saves the name and the trimmed, de-duplicated key pool", async () => {
    await seedGroup("Payments");
    expect(await updateGroup(context, groupsOf(context)[0], " Billing ", "host, tenantId\n\napiKey\nhost")).toBe(true);
    expect(status()).toBe('Environment group "Billing" updated.');
    expect(groupsOf(context).map((g) => [g.name, g.variableKeys])).toEqual([["Billing", ["host", "tenantId", "apiKey"]]]);
  });
});

describe("deleting an environment", () => {
  it("drops it and the selection falls back to none", async () => {
    await createEnvironment(context, "staging");
    const staging = environmentNamed("staging");
    expect(await deleteEnvironment(context, staging)).toBe(true);
    expect(status()).toBe('Environment "staging" deleted.');
    expect(environmentsOf(context)).toEqual([]);
    expect(localStorage.getItem(`quelvar:selected-environment:org-demo:${seededWorkspaceId}`)).toBe("none");
    expect((await logged("DeleteEnvironment"))[0]).toEqual({ id: staging.id });
  });
});

describe("setting and removing variables", () => {
  beforeEach(async () => {
    await seedGroup("Payments", ["host"]);
    await createEnvironment(context, "Staging", "Payments");
  });

  it("takes the secret flag from the name, adds the key to the group's pool and says so", async () => {
    await setVariable(context, { key: " clientSecret ", value: "s3", adding: true });
    await setVariable(context, { key: "hostName", value: "h", adding: true });
    expect(status()).toBe('Variable "hostName" added to Staging.');
    const saves = await logged("SaveEnvironmentVariable");
    expect(saves.map((s) => s.variable)).toEqual([
      { environmentId: environmentNamed("Staging").id, key: "clientSecret", value: "s3", isSecret: true },
      { environmentId: environmentNamed("Staging").id, key: "hostName", value: "h" },
    ]);
    expect(groupsOf(context)[0].variableKeys).toEqual(["host", "clientSecret", "hostName"]);
  });

  it("keeps a key's current flag when changing its value, and the toggle re-saves it flipped", async () => {
    await setVariable(context, { key: "token", value: "a", secret: false, adding: true });
    await setVariable(context, { key: "token", value: "b" });
    await toggleSecret(context, "token");
    const flags = (await logged("SaveEnvironmentVariable")).map((s) => (s.variable as { isSecret?: boolean }).isSecret ?? false);
    expect(flags).toEqual([false, false, true]);
    expect(environmentNamed("Staging").variables.map((v) => [v.key, v.value, v.isSecret])).toEqual([["token", "b", true]]);
    // "host" was already in the pool and "token" is added once.
    expect(await logged("SaveEnvironmentGroup")).toHaveLength(1);
  });

  it.each([
    ["a blank name when adding", { key: "  ", value: "x", adding: true }, "Variable name is required."],
  ])("refuses %s", async (_, write, text) => {
    expect(await setVariable(context, write)).toBe(false);
    expect(status()).toBe(text);
    expect(await logged("SaveEnvironmentVariable")).toHaveLength(0);
  });

  it("without an environment says to select one first", async () => {
    selectEnvironment(org.organizationId, org.workspaceId, "none");
    expect(await setVariable(context, { key: "a", value: "1", adding: true })).toBe(false);
    expect(status()).toBe("Select or create an environment first.");
  });

  it("without the write permission says so, raises the issue and saves nothing", async () => {
    setSession(sessionRecord({ organizationId: "org-demo", permissions: ["quelvar:environments:read"] }));
    expect(await setVariable(context, { key: "a", value: "1", adding: true })).toBe(false);
    expect(status()).toBe("You need quelvar:environments:write permission to save environment variables.");
    const issue = useCollectionsStore.getState().issues.find((i) => i.code === "ENVIRONMENT_WRITE_PERMISSION_REQUIRED");
    expect(issue).toMatchObject({ numericCode: "2.1.2", title: "Environment write permission required", detail: "Missing quelvar:environments:write permission in the current session." });
    expect(await removeVariable(context, "host", false)).toBe(false);
    expect(status()).toBe("You need quelvar:environments:write permission to remove environment variables.");
    expect(await logged("SaveEnvironmentVariable")).toHaveLength(0);
    expect(await logged("DeleteEnvironmentVariable")).toHaveLength(0);
  });

  it("a failed save is reported and the value the server did not store goes away", async () => {
    await standin.fault("SaveEnvironmentVariable", { code: "Internal", message: "disk full" });
    expect(await setVariable(context, { key: "host", value: "x", adding: true })).toBe(false);
    expect(issues()).toContain("REQ_ENV_VARIABLE_SAVE");
    expect(status()).toBe("disk full");
    expect(environmentNamed("Staging").variables).toEqual([]);
  });

  it("a removed key stays in the pool while another environment of the group defines it, else it goes", async () => {
    await setVariable(context, { key: "host", value: "staging", adding: true });
    await setVariable(context, { key: "region", value: "eu", adding: true });
    await createEnvironment(context, "Prod", "Payments");
    await setVariable(context, { key: "host", value: "prod", adding: true });
    selectEnvironment(org.organizationId, org.workspaceId, environmentNamed("Staging").id);
    await removeVariable(context, "host", false);
    expect(status()).toBe('Variable "host" removed from Staging.');
    expect(groupsOf(context)[0].variableKeys).toEqual(["host", "region"]);
    await removeVariable(context, "region", true);
    expect(groupsOf(context)[0].variableKeys).toEqual(["host", "region"]);
    await setVariable(context, { key: "region", value: "eu", adding: true });
    await removeVariable(context, "region", false);
    expect(groupsOf(context)[0].variableKeys).toEqual(["host"]);
    expect(environmentNamed("Staging").variables).toEqual([]);
  });
});

describe("collection and folder variables", () => {
  async function tree() {
    const as = (method: string, request: unknown) => standin.as("demo@quelvar.example", method, request);
    const { collection } = (await as("CreateCollection", { ...org, name: "Shop" })) as { collection: { id: string } };
    await as("UpdateCollection", { collection: { ...(await as("ListCollections", org) as { collections: Record<string, unknown>[] }).collections.find((c) => c.id === collection.id), settingsJson: JSON.stringify({ variables: { host: "c", tier: "gold" } }) }, expectedVersion: "1" });
    const { folder } = (await as("CreateFolder", { collectionId: collection.id, parentId: "", name: "Orders", sortOrder: 1 })) as { folder: Record<string, unknown> };
    await as("UpdateFolder", { folder: { ...folder, settingsJson: JSON.stringify({ auth: { mode: "No auth" }, variables: { orderId: "1" } }) }, expectedVersion: "1" });
    const { collections } = await quelvarClient().listCollections(org);
    client.setQueryData(queryKeys.collections(org.organizationId, org.workspaceId), collections);
    client.setQueryData(queryKeys.folders(collection.id), (await quelvarClient().listFolders({ collectionId: collection.id })).folders);
    client.setQueryData(queryKeys.requests(collection.id), []);
    const f = client.getQueryData<{ id: string }[]>(queryKeys.folders(collection.id))![0];
    return { collectionId: collection.id, folderId: f.id };
  }

  it("saves one variable to its scope with the update rule, keeping the rest of the settings", async () => {
    const { folderId } = await tree();
    expect(await writeScopeVariable(context, { kind: "folder", id: folderId }, "orderId", "42")).toBe(true);
    expect(status()).toBe('Variable "orderId" saved to Orders.');
    const update = (await logged("UpdateFolder")).at(-1) as { folder: { settingsJson: string } };
    expect(JSON.parse(update.folder.settingsJson)).toEqual({ auth: { mode: "No auth" }, variables: { orderId: "42" } });
  });

  it("after a script run, writes what the scripts changed to the scope that defines it, each scope once, and says how many", async () => {
    const { collectionId, folderId } = await tree();
    setBase("r1", { collectionId, folderId } as never);
    const before = (await standin.calls()).length;
    const outcome = { result: { variablesSet: ["orderId", "host", "scriptOnly"] }, state: { scriptVariables: { orderId: "7", host: "h2", tier: "gold", scriptOnly: "x" } } };
    expect(await afterScriptRun(context, "r1", outcome)).toBe(2);
    expect(useLastRun.getState().variablesSet.r1).toEqual(["orderId", "host", "scriptOnly"]);
    expect(status()).toBe("Updated 2 inherited variable(s) from script runtime.");
    const after = (await standin.calls()).slice(before).map((c) => c.path.split("/").pop());
    expect(after.filter((m) => m === "UpdateFolder" || m === "UpdateCollection")).toEqual(["UpdateCollection", "UpdateFolder"]);
    const folderSave = (await logged("UpdateFolder")).at(-1) as { folder: { settingsJson: string } };
    expect(JSON.parse(folderSave.folder.settingsJson).variables).toEqual({ orderId: "7" });
  });

  it("leaves names the environment or the local file define to them", async () => {
    const { collectionId, folderId } = await tree();
    setBase("r1", { collectionId, folderId } as never);
    loadLocalEnv({ host: "from-file" }, "test.env");
    expect(await writeBackScriptChanges(context, "r1", { host: "h2" })).toBe(0);
    expect(await logged("UpdateCollection")).toHaveLength(0);
  });
});
