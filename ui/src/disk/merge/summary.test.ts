// Summary entries between two snapshots: details per kind of object, where it sits, credentials
// typed in where a variable belongs, and the settings labels.
import { describe, expect, it } from "vitest";
import { environment, folder, request, snapshot } from "../format/fixtures/build";
import { settingsLabels } from "./settingsLabels";
import { summaryEntries } from "./summary";

const folders = [folder({ id: "u", name: "Users" }), folder({ id: "a", name: "Admin", parentId: "u" })];

describe("summaryEntries", () => {
  it("describes a renamed request moved to the top", () => {
    const before = snapshot({ folders, requests: [request({ id: "r", name: "Old", folderId: "a", method: "GET" })] });
    const after = snapshot({ folders, requests: [request({ id: "r", name: "New", folderId: "", method: "GET" })] });
    expect(summaryEntries(before, after)).toEqual([
      { entity: "request", id: "r", name: "New", change: "modified", method: "GET", where: "", details: ['renamed from "Old"', "moved to the top of the collection"], credentials: [] },
    ]);
  });

  it("lists a request's details in order, with the protocol's name as its method", () => {
    const old = request({ id: "r", name: "R", method: "", url: "/a", body: "x", docs: "d", settings: { http: { timeoutMs: 1 } } });
    const now = request({ id: "r", name: "R", folderId: "a", protocol: "gRPC", method: "POST", url: "/b", body: "y", docs: "e", settings: { http: { timeoutMs: 2 } } });
    const [entry] = summaryEntries(snapshot({ folders, requests: [old] }), snapshot({ folders, requests: [now] }));
    expect([entry.method, entry.where, entry.details]).toEqual([
      "gRPC",
      "Users / Admin",
      ['moved to "Users / Admin"', "protocol HTTP → gRPC", "method none → POST", "URL", "body", "documentation", "timeout-ms (http settings)"],
    ]);
  });

  it("leaves out a folder or request whose change has no details, and keeps added and removed ones", () => {
    const before = snapshot({ folders, requests: [request({ id: "r", order: 1 }), request({ id: "gone", folderId: "a" })] });
    const after = snapshot({
      folders: [{ ...folders[0], order: 5 }, folder({ id: "n", name: "New", parentId: "u" })],
      requests: [request({ id: "r", order: 2 })],
    });
    expect(summaryEntries(before, after).map((e) => [e.entity, e.id, e.change, e.where])).toEqual([
      ["folder", "n", "added", "Users"],
      // A deleted object's place comes from the snapshot before.
      ["folder", "a", "deleted", "Users"],
      ["request", "gone", "deleted", "Users / Admin"],
    ]);
  });

  it("gives a collection entry only when the snapshot before had content", () => {
    const renamed = { id: "c-1", name: "Demo 2", description: "About", settings: { auth: { mode: "bearer" } } };
    const empty = snapshot();
    expect(summaryEntries(empty, snapshot({ collection: renamed }))).toEqual([]);
    const before = snapshot({ requests: [request({ id: "r" })] });
    expect(summaryEntries(before, { ...before, collection: renamed }).map((e) => [e.entity, e.change, e.details])).toEqual([
      ["collection", "modified", ['renamed from "Demo"', "description", "auth (none → bearer)"]],
    ]);
    // A collection setting alone counts as content too.
    const withSettings = snapshot({ collection: { ...empty.collection, settings: { variables: [] , timeout: 1 } } });
    expect(summaryEntries(withSettings, snapshot({ collection: { ...withSettings.collection, settings: { timeout: 2 } } })).map((e) => e.details)).toEqual([["timeout settings"]]);
  });

  it("describes environments: default flag, variable lists cut at 12, credentials", () => {
    const variable = (key: string, value = "v", secret = false) => ({ key, value, secret });
    const many = Array.from({ length: 14 }, (_, index) => variable(`NEW_${index}`));
    const before = snapshot({
      environments: [environment({ id: "e", name: "Dev", isDefault: true, variables: [variable("HOST"), variable("OLD"), variable("PASS"), variable("S", "", true)] })],
    });
    const after = snapshot({
      environments: [
        environment({
          id: "e",
          name: "Staging",
          isDefault: false,
          variables: [variable("HOST", "other"), variable("PASS", "", true), variable("S", "shown"), ...many, variable("API_KEY", "abc"), variable("SESSION_ID", "{{k}}")],
        }),
      ],
    });
    const [entry] = summaryEntries(before, after);
    expect(entry.details).toEqual([
      'renamed from "Dev"',
      "no longer the default",
      `variables added: ${many.slice(0, 12).map((v) => v.key).join(", ")} and 4 more`,
      "variables removed: OLD",
      "values changed: HOST",
      "now secret: PASS",
      "no longer secret: S",
    ]);
    // A value that holds a reference is no credential; a secret never is.
    expect(entry.credentials).toEqual(["variable API_KEY"]);
  });

  it("finds credentials in headers by name, and none in deleted requests", () => {
    const header = (key: string, value: string) => ({ id: key, key, value, description: "", enabled: true });
    const headers = [
      header("Authorization", "Bearer abc"),
      header("X-Api_Key", "k"),
      header("x-private-key", "p"),
      header("Cookie", "  "),
      header("X-Session", "{{session}}"),
      header("Accept", "secret-looking but not by name"),
      // Not the files' reference rule: "{{ a b }}" still counts as a reference here.
      header("X-Token", "{{ a b }}"),
    ];
    const withHeaders = request({ id: "r", settings: { http: { headers } } });
    const [added] = summaryEntries(snapshot(), snapshot({ requests: [withHeaders] }));
    expect(added.credentials).toEqual(["Authorization header", "X-Api_Key header", "x-private-key header"]);
    const [deleted] = summaryEntries(snapshot({ requests: [withHeaders] }), snapshot());
    expect(deleted.credentials).toEqual([]);
  });
});

describe("settingsLabels", () => {
  const rows: Array<[string, unknown, unknown, string[]]> = [
    ["no differences; null, missing, '' and [] are equal", { a: null, b: "", c: [] }, { d: undefined }, []],
    ["auth without a mode change", { http: { auth: { mode: "bearer", bearerToken: "a" } } }, { http: { auth: { mode: "bearer", bearerToken: "b" } } }, ["auth"]],
    ["auth mode change, from type or kind", { auth: { type: "basic" } }, { auth: { kind: "oauth2", extra: 1 } }, ["auth (basic → oauth2)"]],
    ["auth appearing", {}, { Authorization: { mode: "x".repeat(50) } }, [`auth (none → ${"x".repeat(40)})`]],
    [
      "scripts, one label per script name",
      { http: { scripts: { preRequest: "a", postResponse: "b" } } },
      { http: { scripts: { preRequest: "a2", postResponse: "b2" } }, grpc: { scripts: { preRequest: "c" } } },
      // Paths in key order: grpc's pre-request comes first; http's replaces it in its place.
      ["pre-request script", "post-response script"],
    ],
    ["a key ending in script", { mqtt: { onMessageScript: "a" } }, { mqtt: { onMessageScript: "b" } }, ["on-message-script"]],
    [
      "group words, params and query as query parameters",
      { http: { headers: [1], params: [1], query: "a", cookies: [] } },
      { http: { headers: [2], params: [2], query: "b", cookies: [1] } },
      ["cookies", "headers", "query parameters"],
    ],
    [
      "other paths: one label per first key, the later path replacing the earlier in its place",
      { http: { followRedirects: true, timeoutMs: 1 }, retry_count: 1 },
      { http: { followRedirects: false, timeoutMs: 2 }, retry_count: 2 },
      ["timeout-ms (http settings)", "retry count settings"],
    ],
    ["made readable: digits, capitals, underscores", { v2Value: 1 }, { v2Value: 2 }, ["v2-value settings"]],
    ["deeper than six keys compared whole", { a: { b: { c: { d: { e: { f: { g: 1 } } } } } } }, { a: { b: { c: { d: { e: { f: { g: 2 } } } } } } }, ["f (a settings)"]],
    [
      "the ninth label is counted",
      Object.fromEntries(Array.from({ length: 9 }, (_, i) => [`k${i}`, 1])),
      Object.fromEntries(Array.from({ length: 9 }, (_, i) => [`k${i}`, 2])),
      [...Array.from({ length: 8 }, (_, i) => `k${i} settings`), "1 more setting"],
    ],
    [
      "ten labels",
      Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`k${i}`, 1])),
      {},
      [...Array.from({ length: 8 }, (_, i) => `k${i} settings`), "2 more settings"],
    ],
  ];
  it.each(rows)("%s", (_name, before, after, labels) => {
    expect(settingsLabels(before, after)).toEqual(labels);
  });
});
