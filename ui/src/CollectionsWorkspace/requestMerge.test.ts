// The save merge of a request: tables of base, mine and theirs with the result and conflicts
// they must give; rows merged row by row; field labels; the merge message's list.
import { describe, expect, it } from "vitest";
import { request } from "./fixtures/records";
import { type RequestFields, differingPaths, fieldLabel, mergeRequest, mergedLabels, requestFields, withFields } from "./requestMerge";

const header = (id: string, key: string, value: string) => ({ id, key, value, description: "", enabled: true });
const settings = (headers: unknown[]) => JSON.stringify({ http: { headers, timeoutMs: 30000 } });
const base = requestFields(
  request("R1", "c1", "f1", { name: "Get user", url: "/users/1", docsMarkdown: "one\ntwo\nthree\nfour\nfive\n", settingsJson: settings([header("h1", "Accept", "*/*")]) }),
);
const edit = (change: Partial<RequestFields>): RequestFields => ({ ...base, ...change });
const withHeaders = (headers: unknown[]) => edit({ settings: JSON.parse(settings(headers)) });

describe("mergeRequest", () => {
  const rows: Array<[string, RequestFields, RequestFields, (f: RequestFields) => unknown, unknown, string[]]> = [
    ["disjoint fields", edit({ url: "/users/2" }), edit({ name: "Fetch user" }), (f) => [f.name, f.url], ["Fetch user", "/users/2"], []],
    ["one field on both sides", edit({ url: "/mine" }), edit({ url: "/theirs" }), (f) => f.url, "/mine", ['request:R1:["url"]']],
    [
      "docs edited on different lines",
      edit({ docs: "one\nTWO\nthree\nfour\nfive\n" }),
      edit({ docs: "one\ntwo\nthree\nfour\nFIVE\n" }),
      (f) => f.docs,
      "one\nTWO\nthree\nfour\nFIVE\n",
      [],
    ],
    ["docs edited on one line", edit({ docs: "one\nmine\nthree\nfour\nfive\n" }), edit({ docs: "one\ntheirs\nthree\nfour\nfive\n" }), (f) => f.docs, "one\nmine\nthree\nfour\nfive\n", ['request:R1:["docs"]']],
    [
      "rows added on both sides",
      withHeaders([header("h1", "Accept", "*/*"), header("h2", "X-Mine", "1")]),
      withHeaders([header("h1", "Accept", "*/*"), header("h3", "X-Theirs", "2")]),
      (f) => (f.settings.http as { headers: Array<{ id: string }> }).headers.map((h) => h.id),
      ["h1", "h2", "h3"],
      [],
    ],
    [
      "a row deleted on one side and edited on the other",
      withHeaders([]),
      withHeaders([header("h1", "Accept", "application/json")]),
      (f) => (f.settings.http as { headers: unknown[] }).headers,
      [],
      ['request:R1:["settings","http","headers","h1","value"]'],
    ],
    [
      "one row's value on both sides",
      withHeaders([header("h1", "Accept", "text/plain")]),
      withHeaders([header("h1", "Accept", "application/json")]),
      (f) => (f.settings.http as { headers: Array<{ value: string }> }).headers[0].value,
      "text/plain",
      ['request:R1:["settings","http","headers","h1","value"]'],
    ],
    ["location moved differently on both sides", edit({ location: ["c1", "f2"] }), edit({ location: ["c2", ""] }), (f) => f.location, ["c1", "f2"], ['request:R1:["location"]']],
    ["location moved on one side", edit({ location: ["c2", ""] }), edit({ position: 4 }), (f) => [f.location, f.position], [["c2", ""], 4], []],
  ];
  it.each(rows)("%s", (_name, mine, theirs, pick, value, keys) => {
    const result = mergeRequest(base, mine, theirs);
    expect(pick(result.fields)).toEqual(value);
    expect(result.conflicts.map((c) => c.key)).toEqual(keys);
  });

  it("gives theirs when mine is the base, and mine when theirs is", () => {
    const changed = withHeaders([header("h9", "X", "y")]);
    expect(mergeRequest(base, base, changed)).toEqual({ fields: changed, conflicts: [] });
    expect(mergeRequest(base, changed, base)).toEqual({ fields: changed, conflicts: [] });
  });

  it("takes the chosen side of every conflict", () => {
    const mine = edit({ url: "/mine" });
    const theirs = edit({ url: "/theirs", name: "Theirs" });
    expect(mergeRequest(base, mine, theirs, { 'request:R1:["url"]': "theirs" })).toEqual({ fields: { ...mine, url: "/theirs", name: "Theirs" }, conflicts: [] });
  });

  it("a list of rows without unique ids stays one leaf", () => {
    const plain = (values: string[]) => edit({ settings: { grpc: { tags: values } } });
    expect(mergeRequest(plain(["a"]), plain(["a", "b"]), plain(["c", "a"])).conflicts.map((c) => c.key)).toEqual(['request:R1:["settings","grpc","tags"]']);
  });

  it("puts the merged fields back into the stored record", () => {
    const stored = request("R1", "c1", "f1", { version: 7n, updatedByName: "Bea" });
    const back = withFields(stored, edit({ location: ["c2", "f9"], position: 3 }));
    expect([back.version, back.collectionId, back.folderId, back.sortOrder, back.updatedByName, JSON.parse(back.settingsJson).http.timeoutMs]).toEqual([7n, "c2", "f9", 3, "Bea", 30000]);
  });
});

describe("field labels", () => {
  const rows: Array<[string[], string]> = [
    [["name"], "Name"],
    [["method"], "Method"],
    [["url"], "URL"],
    [["protocol"], "Protocol"],
    [["body"], "Body"],
    [["docs"], "Docs"],
    [["location"], "Location"],
    [["position"], "Position"],
    [["settings", "http", "headers", "h1", "value"], "HTTP settings"],
    [["settings", "grpc", "deadline"], "gRPC settings"],
    [["settings", "graphql"], "GraphQL settings"],
    [["settings", "http", "scripts", "preRequest"], "Scripts"],
    [["settings", "http", "auth", "bearerToken"], "Authorization"],
    [["settings", "graphql", "authMode"], "Authorization"],
    [["settings", "scripts"], "Scripts"],
    [["settings", "auth", "mode"], "Authorization"],
    [["settings", "variables"], "Variables"],
    [["settings", "mqtt", "topic"], "Settings › mqtt"],
  ];
  it.each(rows)("%j is %s", (path, label) => {
    expect(fieldLabel(path)).toBe(label);
  });

  it("names what theirs changed, at most four, once each", () => {
    const theirs = edit({ name: "N", url: "/u", body: "b", docs: "d", settings: { http: { timeoutMs: 1, headers: [] } } });
    expect(differingPaths(base, theirs)).toContainEqual(["settings", "http", "timeoutMs"]);
    expect(mergedLabels(base, edit({ name: "N" }))).toBe("Name");
    expect(mergedLabels(base, edit({ name: "N", url: "/u", settings: { http: { timeoutMs: 5, headers: [] } } }))).toBe("Name, URL, HTTP settings");
    expect(mergedLabels(base, theirs)).toBe("Name, URL, Body, Docs, …");
  });
});
