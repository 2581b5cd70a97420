import { describe, expect, it } from "vitest";
import {
  effectiveAuth,
  effectiveTimeout,
  folderChain,
  inheritedAssertions,
  inheritedVariables,
  readScopeSettings,
  scopeChain,
  scopeKey,
  scopedScripts,
  writeScopeSettings,
} from "./scope";

const folder = (id: string, parentId: string, settings: object = {}, name = id) => ({
  id,
  parentId,
  name,
  settingsJson: JSON.stringify(settings),
});

describe("scope settings", () => {
  it.each(["", "nope", "[]", "7", '{"auth": []}'])("reads %j as the defaults", (text) => {
    const s = readScopeSettings(text);
    expect(s.auth).toMatchObject({ mode: "Inherit auth", bearerToken: "", apiKeyValue: "{{apiKey}}", basicPassword: "{{password}}" });
    expect(s.defaultTimeoutMs).toBe(0);
    expect(s.variables).toEqual({});
    expect(s.scripts.packages).toEqual([]);
    expect(s.scripts.http).toEqual({ preRequest: "", postResponse: "" });
    expect(s.assertions).toEqual([]);
    expect(s.contract).toBeUndefined();
  });

  it.each([
    [-5, 0],
    ["100", 0],
    [2500, 2500],
    [0, 0],
  ])("reads defaultTimeoutMs %j as %j", (value, expected) => {
    expect(readScopeSettings(JSON.stringify({ defaultTimeoutMs: value })).defaultTimeoutMs).toBe(expected);
  });

  it("reads scripts, variables, packages, assertions and the contract", () => {
    const s = readScopeSettings(
      JSON.stringify({
        scripts: {
          preRequest: "old pre",
          postResponse: "old post",
          http: { postResponse: "new post" },
          grpc: { onMessage: "m", beforeInvoke: 3 },
          packages: [" lodash ", "", "lodash", 4, "dayjs"],
          snippets: "x",
        },
        variables: { a: "1", b: 2, c: null, d: true, e: { x: 1 } },
        assertions: [{ id: "x" }],
        contract: { documentUrl: "u" },
      }),
    );
    expect(s.scripts.http).toEqual({ preRequest: "old pre", postResponse: "new post" });
    expect(s.scripts.grpc).toEqual({ beforeInvoke: "", onMessage: "m", afterResponse: "" });
    expect(s.scripts.packages).toEqual(["lodash", "dayjs"]);
    expect(s.scripts.snippets).toEqual([]);
    expect(s.variables).toEqual({ a: "1", b: "2", c: "", d: "true", e: '{"x":1}' });
    expect(s.assertions).toEqual([{ id: "x" }]);
    expect(s.contract).toEqual({ documentUrl: "u" });
  });

  it("writes exactly the stored shape", () => {
    const written = JSON.parse(writeScopeSettings(readScopeSettings('{"scripts":{"http":{"preRequest":"p"}},"junk":1}')));
    expect(Object.keys(written)).toEqual(["auth", "defaultTimeoutMs", "scripts", "variables"]);
    expect(Object.keys(written.scripts)).toEqual([
      "graphql", "grpc", "http", "kafka", "mqtt", "nats", "rabbitmq", "websocket", "preRequest", "postResponse", "packages", "snippets",
    ]);
    expect(written.scripts.preRequest).toBe("p");
    expect(written.auth.mode).toBe("Inherit auth");
    const full = JSON.parse(writeScopeSettings(readScopeSettings('{"assertions":[{"a":1}],"contract":{"c":1}}')));
    expect(full.assertions).toEqual([{ a: 1 }]);
    expect(full.contract).toEqual({ c: 1 });
  });
});

describe("scope chain", () => {
  it("names scopes", () => {
    expect(scopeKey("collection", "c1")).toBe("collection:c1");
    expect(scopeKey("folder", "f1")).toBe("folder:f1");
  });

  it.each([
    ["nested", "c", ["a", "b", "c"]],
    ["top level", "a", ["a"]],
    ["no folder", "", []],
    ["unknown folder", "zz", []],
    ["missing parent", "orphan", ["orphan"]],
    ["loop", "x", ["y", "x"]],
  ])("walks up a %s folder", (_, id, expected) => {
    const folders = [folder("a", ""), folder("b", "a"), folder("c", "b"), folder("orphan", "gone"), folder("x", "y"), folder("y", "x")];
    expect(folderChain(id, folders).map((f) => f.id)).toEqual(expected);
  });

  const collection = {
    id: "col",
    name: "Shop",
    settingsJson: JSON.stringify({
      auth: { mode: "Bearer token", bearerToken: "{{colToken}}" },
      defaultTimeoutMs: 5000,
      variables: { host: "a", shared: "col" },
      assertions: [{ id: "c1" }, { id: "c2", enabled: false }],
      scripts: { http: { preRequest: "col pre" }, grpc: { onMessage: "col msg" } },
    }),
  };

  it("lets the nearest scope that does not inherit give the auth", () => {
    const folders = [folder("f1", "", { auth: { mode: "Inherit auth" } }), folder("f2", "f1", { auth: { mode: "API key", apiKeyName: "k" } })];
    expect(effectiveAuth(scopeChain(collection, "f1", folders))).toMatchObject({ mode: "Bearer token", bearerToken: "{{colToken}}" });
    expect(effectiveAuth(scopeChain(collection, "f2", folders))).toMatchObject({ mode: "API key", apiKeyName: "k" });
    expect(effectiveAuth(scopeChain({ ...collection, settingsJson: "" }, "f1", folders))).toBeNull();
  });

  it("takes the nearest time limit above zero", () => {
    const folders = [folder("zero", "", { defaultTimeoutMs: 0 }), folder("two", "zero", { defaultTimeoutMs: 2000 })];
    expect(effectiveTimeout(scopeChain(collection, "zero", folders))).toBe(5000);
    expect(effectiveTimeout(scopeChain(collection, "two", folders))).toBe(2000);
    expect(effectiveTimeout(scopeChain({ ...collection, settingsJson: "{}" }, "zero", folders))).toBeNull();
  });

  it("merges variables and lists enabled assertions in chain order", () => {
    const folders = [folder("f", "", { variables: { shared: "f", own: "1" }, assertions: [{ id: "f1" }, "junk"] }, "")];
    const chain = scopeChain(collection, "f", folders);
    expect(inheritedVariables(chain)).toEqual({ host: "a", shared: "f", own: "1" });
    expect(inheritedAssertions(chain)).toEqual([
      { assertion: { id: "c1" }, scope: "Collection", scopeName: "Shop" },
      { assertion: { id: "f1" }, scope: "Folder", scopeName: "" },
    ]);
  });

  it("maps scope scripts onto the run engine's phases per protocol", () => {
    const folders = [
      folder("quiet", ""),
      folder("k", "quiet", { scripts: { kafka: { beforeProduce: "kp", afterDelivery: "kd" } } }, "Kafka things"),
      folder("pk", "k", { scripts: { packages: ["lodash"] } }, "Pkgs"),
    ];
    const chain = scopeChain({ ...collection, name: "" }, "pk", folders);
    const http = scopedScripts(chain, "HTTP");
    expect(http.map((s) => s.scope)).toEqual(["Collection: root", "Folder: Kafka things", "Folder: Pkgs"]);
    expect(http[0]).toMatchObject({ preRequest: "col pre", postResponse: "", onMessage: "" });
    expect(http[1]).toMatchObject({ preRequest: "", postResponse: "" });
    expect(http[2].packages).toEqual(["lodash"]);
    expect(scopedScripts(chain, "Kafka")[1]).toMatchObject({ preRequest: "kp", postResponse: "kd" });
    expect(scopedScripts(chain, "gRPC")[0]).toMatchObject({ beforeInvoke: "", onMessage: "col msg", preRequest: "" });
    expect(scopedScripts(chain, "SOAP")[0].preRequest).toBe("col pre");
  });
});
