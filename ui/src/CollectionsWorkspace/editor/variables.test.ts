// The values a send resolves with: script globals, then the collection and its folders, then the
// selected environment (a stored id no longer listed counting as none), later layers winning.
import { create } from "@bufbuild/protobuf";
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { EnvironmentSchema, EnvironmentVariableSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { queryKeys } from "../data";
import { collection, folder, request } from "../fixtures/records";
import { enterWorkspace, resetCollectionsStore, setBase, setScriptGlobals, setTarget } from "../store";
import { currentVariables, layeredVariables, selectedEnvironmentId, selectedEnvironmentKey } from "./variables";
import { clearLocalEnv, loadLocalEnv } from "../environments/localEnv";
import { EnvironmentGroupSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";

const context = { client: new QueryClient(), organizationId: "org", workspaceId: "ws" };
const vars = (values: Record<string, string>) => JSON.stringify({ variables: values });
const environment = (id: string, values: Record<string, string>) =>
  create(EnvironmentSchema, { id, name: id, variables: Object.entries(values).map(([key, value]) => create(EnvironmentVariableSchema, { key, value })) });

beforeEach(() => {
  localStorage.clear();
  resetCollectionsStore();
  enterWorkspace("org", "ws");
  const client = context.client;
  client.clear();
  client.setQueryData(queryKeys.collections("org", "ws"), [collection("c1", "Shop", { settingsJson: vars({ host: "collection", a: "c", shared: "c" }) })]);
  client.setQueryData(queryKeys.folders("c1"), [
    folder("f1", "c1", "", { settingsJson: vars({ shared: "f1", b: "f1" }) }),
    folder("f2", "c1", "f1", { settingsJson: vars({ shared: "f2" }) }),
  ]);
  client.setQueryData(queryKeys.environments("org", "ws"), [environment("e1", { host: "staging", env: "1" }), environment("e2", { host: "prod" })]);
  setScriptGlobals({ host: "global", g: "global", a: "global" });
});

describe("current variables", () => {
  it("later layers win: globals, collection, folders top down, then the environment", () => {
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "e1");
    setBase("r1", request("r1", "c1", "f2"));
    expect({ ...currentVariables({ id: "r1" }, context) }).toEqual({ host: "staging", g: "global", a: "c", shared: "f2", b: "f1", env: "1" });
  });

  it("the local .env values come last, under their own and their mapped names", () => {
    context.client.setQueryData(queryKeys.environmentGroups("org", "ws"), [create(EnvironmentGroupSchema, { id: "g", name: "Payments" })]);
    context.client.setQueryData(queryKeys.environments("org", "ws"), [{ ...environment("e1", { host: "staging", api_key: "env" }), name: "Staging", groupId: "g" }]);
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "e1");
    setBase("r1", request("r1", "c1", "f2"));
    loadLocalEnv({ host: "local", STAGING_API_KEY: "s1", PAYMENTS_STAGING_API_KEY: "s2" }, "test.env");
    try {
      const values = currentVariables({ id: "r1" }, context);
      expect([values.host, values.api_key, values.shared]).toEqual(["local", "s2", "f2"]);
      clearLocalEnv();
      expect([currentVariables({ id: "r1" }, context).host, currentVariables({ id: "r1" }, context).api_key]).toEqual(["staging", "env"]);
    } finally {
      clearLocalEnv();
    }
  });

  it("a draft takes the values of the folder it is aimed at", () => {
    setTarget("draft:1", { collectionId: "c1", folderId: "f1" });
    expect(currentVariables({ id: "draft:1" }, context).shared).toBe("f1");
  });

  it("without an environment, or with one no longer listed, the scopes' values stand", () => {
    setBase("r1", request("r1", "c1"));
    expect(currentVariables({ id: "r1" }, context).host).toBe("collection");
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "gone");
    expect(currentVariables({ id: "r1" }, context).host).toBe("collection");
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "none");
    expect(currentVariables({ id: "r1" }, context).host).toBe("collection");
  });

  it("a request without a place has the globals and the environment only", () => {
    localStorage.setItem(selectedEnvironmentKey("org", "ws"), "e2");
    expect({ ...currentVariables({ id: "nowhere" }, context) }).toEqual({ host: "prod", g: "global", a: "global" });
  });

  it("names that are Object's own work like any other", () => {
    const merged = layeredVariables([{ constructor: "c", __proto__: "p" } as Record<string, string>, JSON.parse('{"__proto__":"q"}')]);
    expect([merged.constructor, Object.keys(merged)]).toEqual(["c", ["constructor", "__proto__"]]);
    expect(merged.__proto__).toBe("q");
  });
});

describe("selected environment", () => {
  it("reads the key of the organisation and workspace, and workspace-none without a workspace", () => {
    expect(selectedEnvironmentKey("org", "")).toBe("quelvar:selected-environment:org:workspace-none");
    localStorage.setItem("quelvar:selected-environment:org:ws", "e2");
    expect([selectedEnvironmentId("org", "ws"), selectedEnvironmentId("org", "other")]).toEqual(["e2", "none"]);
  });
});
