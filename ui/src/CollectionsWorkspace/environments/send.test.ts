// The values of environments and the local ".env" file in real sends: the editor's current values
// handed to the run step, which sends them with Node's HTTP client to recording peers; the
// precedence collection < environment < ".env" across three peers; the prefix mapping; and a
// post-response script's change written back to the folder that defines the variable.
import { create } from "@bufbuild/protobuf";
import { QueryClient } from "@tanstack/react-query";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CollectionSchema, EnvironmentGroupSchema, EnvironmentSchema, EnvironmentVariableSchema, FolderSchema, RequestSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { createScriptSandbox, type ScriptSandbox } from "../../run/scripts";
import { inProcessConnection } from "../../run/scripts/testing/inProcess";
import { runOne } from "../../run/step/runOne";
import { postResponse, recordingWait, row, storedRequest } from "../../run/step/testing";
import { freshState } from "../../run/step/types";
import { cachedTree, queryKeys } from "../data";
import { writeBackPlan } from "./writeBack";
import { currentVariables, requestChain, selectedEnvironmentKey } from "../editor/variables";
import { enterWorkspace, resetCollectionsStore, setBase } from "../store";
import { parseDotenv } from "./dotenv";
import { clearLocalEnv, loadLocalEnv } from "./localEnv";

interface Entry {
  path: string;
  headers: Record<string, string>;
}

let peers: ScriptedPeer<Entry>[];
let sandbox: ScriptSandbox;
const client = new QueryClient();
const context = { client, organizationId: "org", workspaceId: "ws" };

beforeAll(async () => {
  peers = await Promise.all([0, 1, 2].map(() => startScriptedPeer<Entry>("request_peer.mjs")));
  sandbox = createScriptSandbox({ connection: await inProcessConnection() });
});
afterAll(async () => {
  sandbox.dispose();
  await Promise.all(peers.map((p) => p.stop()));
});

const collectionRecord = (variables: Record<string, string>) => create(CollectionSchema, { id: "c1", name: "Shop", organizationId: "org", workspaceId: "ws", settingsJson: JSON.stringify({ variables }) });
const folderRecord = (variables: Record<string, string>) => create(FolderSchema, { id: "f1", name: "Orders", collectionId: "c1", parentId: "", settingsJson: JSON.stringify({ variables }) });

function environment(values: Record<string, string>) {
  return create(EnvironmentSchema, {
    id: "e1",
    name: "Staging",
    groupId: "g1",
    variables: Object.entries(values).map(([key, value]) => create(EnvironmentVariableSchema, { environmentId: "e1", key, value })),
  });
}

function world(collectionVars: Record<string, string>, environmentVars: Record<string, string>, folderVars: Record<string, string> = {}) {
  client.clear();
  client.setQueryData(queryKeys.collections("org", "ws"), [collectionRecord(collectionVars)]);
  client.setQueryData(queryKeys.folders("c1"), [folderRecord(folderVars)]);
  client.setQueryData(queryKeys.requests("c1"), []);
  client.setQueryData(queryKeys.environmentGroups("org", "ws"), [create(EnvironmentGroupSchema, { id: "g1", name: "Payments" })]);
  client.setQueryData(queryKeys.environments("org", "ws"), [environment(environmentVars)]);
  localStorage.setItem(selectedEnvironmentKey("org", "ws"), "e1");
  setBase("r1", create(RequestSchema, { id: "r1", collectionId: "c1", folderId: "f1" }));
}

/** One send of a stored request resolved with the values the editor has now. */
async function send(url: string, headers: ReturnType<typeof row>[] = [], scripts?: ReturnType<typeof postResponse>) {
  const collection = client.getQueryData<ReturnType<typeof collectionRecord>[]>(queryKeys.collections("org", "ws"))![0];
  const folders = client.getQueryData<ReturnType<typeof folderRecord>[]>(queryKeys.folders("c1"))!;
  return runOne({
    request: storedRequest({ id: "r1", url, folderId: "f1", http: { headers, ...(scripts ? { scripts } : {}) } }),
    collection,
    folders,
    state: freshState(),
    variables: { ...currentVariables({ id: "r1" }, context) },
    tools: { send: nodeSender, sandbox, judge: null, wait: recordingWait().wait },
  });
}

// The peers keep every request; a test reads what arrived since the last look.
const seen = [0, 0, 0];
async function arrived(at: number): Promise<Entry[]> {
  const log = (await peers[at].log()).filter((e) => e.path === "/echo");
  const fresh = log.slice(seen[at]);
  seen[at] = log.length;
  return fresh;
}
async function reached(): Promise<number[]> {
  return Promise.all(peers.map(async (_, at) => (await arrived(at)).length));
}

beforeEach(async () => {
  localStorage.clear();
  resetCollectionsStore();
  enterWorkspace("org", "ws");
  clearLocalEnv();
  await reached();
});

describe("values in sends", () => {
  it("collection < environment < local .env, and back again when each layer goes", async () => {
    world({ host: peers[0].url }, { host: peers[1].url });
    loadLocalEnv({ host: peers[2].url }, "local.env");
    await send("{{host}}/echo");
    expect(await reached()).toEqual([0, 0, 1]);
    clearLocalEnv();
    await send("{{host}}/echo");
    expect(await reached()).toEqual([0, 1, 0]);
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "none");
    await send("{{host}}/echo");
    expect(await reached()).toEqual([1, 0, 0]);
  });

  it("a loaded file's quoted value reaches the peer, and nothing of it is stored", async () => {
    world({ host: peers[0].url }, {});
    const parsed = parseDotenv("export TOKEN='a#b'\nNOTE=abc # later\n1X=2");
    expect(Object.keys(parsed.values)).toHaveLength(2);
    loadLocalEnv(parsed.values, "test.env");
    await send("{{host}}/echo", [row("X-T", "{{TOKEN}}"), row("X-N", "{{NOTE}}")]);
    const [entry] = await arrived(0);
    expect([entry.headers["x-t"], entry.headers["x-n"]]).toEqual(["a#b", "abc"]);
    const stored = Object.keys(localStorage).map((k) => localStorage.getItem(k) ?? "");
    expect(stored.some((v) => v.includes("a#b"))).toBe(false);
  });

  it("the group and environment prefix maps a file's name onto the request's", async () => {
    world({ host: peers[0].url }, {});
    loadLocalEnv({ STAGING_API_KEY: "s1", PAYMENTS_STAGING_API_KEY: "s2" }, "keys.env");
    await send("{{host}}/echo", [row("X-Key", "{{api_key}}")]);
    expect((await arrived(0))[0].headers["x-key"]).toBe("s2");
  });

  it("a post-response script's change of a folder variable is what the write-back receives", async () => {
    world({ host: peers[0].url }, {}, { orderId: "1" });
    const outcome = await send("{{host}}/echo", [], postResponse('pm.variables.set("orderId", "42"); pm.variables.set("fresh", "x");'));
    expect(outcome.result.status).toBe("passed");
    const chain = requestChain(cachedTree(client, "org", "ws"), { collectionId: "c1", folderId: "f1" });
    const plan = writeBackPlan(chain, outcome.state.scriptVariables);
    expect(plan.map((w) => [w.scope.name, w.changed, { ...w.variables }])).toEqual([["Orders", ["orderId"], { orderId: "42" }]]);
  });
});
