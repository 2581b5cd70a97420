// The three-way merge of snapshots: the Part-level cases as one table of base, ours and theirs with
// the merged lists and conflicts they must give, then resolutions, keys, the keyed environment
// form, the object merge's expand hook and input that is not well formed.
import { describe, expect, it } from "vitest";
import type { CollectionSnapshot } from "../format/records";
import { environment, folder, request, snapshot } from "../format/fixtures/build";
import { type Resolutions, conflictKey } from "./conflicts";
import { deepEqual } from "./equal";
import { merge } from "./merge";
import { mergeObject } from "./objectMerge";

const docs6 = "one\ntwo\nthree\nfour\nfive\nsix\n";
const withRequest = (fields: Parameters<typeof request>[0]) => snapshot({ requests: [request(fields)] });
const brief = (result: ReturnType<typeof merge>) =>
  result.conflicts.map(({ key, type, field, deletedBy }) => (deletedBy ? { key, type, field, deletedBy } : { key, type, field }));

describe("merge of snapshots", () => {
  const base = withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6 });
  type Row = [string, CollectionSnapshot | undefined, CollectionSnapshot, CollectionSnapshot, (result: ReturnType<typeof merge>) => unknown, unknown];
  const rows: Row[] = [
    [
      "ours changed the URL, theirs the body",
      base,
      withRequest({ id: "R1", url: "/b", body: "{}", docs: docs6 }),
      withRequest({ id: "R1", url: "/a", body: '{"x":1}', docs: docs6 }),
      (r) => [r.merged.requests[0].url, r.merged.requests[0].body, r.conflicts, r.changedLocally, r.changedRemotely],
      ["/b", '{"x":1}', [], true, true],
    ],
    [
      "docs edited on lines 2 and 5",
      base,
      withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("two", "TWO") }),
      withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("five", "FIVE") }),
      (r) => [r.merged.requests[0].docs, r.conflicts],
      [docs6.replace("two", "TWO").replace("five", "FIVE"), []],
    ],
    [
      "docs edited on line 2 differently: a conflict, ours stands",
      base,
      withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("two", "ours") }),
      withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("two", "theirs") }),
      (r) => [r.merged.requests[0].docs, brief(r)],
      [docs6.replace("two", "ours"), [{ key: 'request:R1:["docs"]', type: "field", field: "docs" }]],
    ],
    [
      "theirs deleted a folder in which ours added a request: the folder comes back from ours",
      snapshot({ folders: [folder({ id: "F", name: "Users" })] }),
      snapshot({ folders: [folder({ id: "F", name: "Users" })], requests: [request({ id: "Q", folderId: "F" })] }),
      snapshot(),
      (r) => [r.merged.folders.map((f) => [f.id, f.name]), r.merged.requests.map((q) => [q.id, q.folderId]), r.conflicts],
      [[["F", "Users"]], [["Q", "F"]], []],
    ],
    [
      "ours deleted a request that theirs changed: delete-modify, deleted until resolved",
      base,
      snapshot(),
      withRequest({ id: "R1", url: "/changed", body: "{}", docs: docs6 }),
      (r) => [r.merged.requests, brief(r), r.conflicts[0].name],
      [[], [{ key: "request:R1:*", type: "delete-modify", field: "", deletedBy: "ours" }], "R1"],
    ],
    [
      "theirs deleted a request that ours changed: ours stands",
      base,
      withRequest({ id: "R1", url: "/changed", body: "{}", docs: docs6 }),
      snapshot(),
      (r) => [r.merged.requests.map((q) => q.url), brief(r).map((c) => c.deletedBy)],
      [["/changed"], ["theirs"]],
    ],
    [
      "a text of 3,000 lines against two of 2,000 is not line-merged",
      withRequest({ id: "R1", body: Array.from({ length: 3000 }, (_, i) => `b${i}\n`).join("") }),
      withRequest({ id: "R1", body: Array.from({ length: 2000 }, (_, i) => `b${i}\n`).join("") }),
      withRequest({ id: "R1", body: Array.from({ length: 2000 }, (_, i) => `b${i + 1000}\n`).join("") }),
      (r) => brief(r),
      [{ key: 'request:R1:["body"]', type: "field", field: "body" }],
    ],
    [
      "a folder made its own grandparent by moves on the two sides ends at the top",
      snapshot({ folders: [folder({ id: "A" }), folder({ id: "B" })] }),
      snapshot({ folders: [folder({ id: "A", parentId: "B" }), folder({ id: "B" })] }),
      snapshot({ folders: [folder({ id: "A" }), folder({ id: "B", parentId: "A" })] }),
      (r) => r.merged.folders.map((f) => [f.id, f.parentId]),
      [["A", ""], ["B", ""]],
    ],
    [
      "ids in order: ours, theirs' new ones, then those only in the base",
      snapshot({ requests: [request({ id: "gone", url: "/x" }), request({ id: "b" })] }),
      snapshot({ requests: [request({ id: "o2" }), request({ id: "b" }), request({ id: "o1" })] }),
      snapshot({ requests: [request({ id: "t1" }), request({ id: "gone", url: "/changed" }), request({ id: "o1" }), request({ id: "b" })] }),
      (r) => [r.merged.requests.map((q) => q.id), r.conflicts.map((c) => c.key)],
      // "gone" was deleted by ours and changed by theirs: it stays out until resolved.
      [["o2", "b", "o1", "t1"], ["request:gone:*"]],
    ],
    [
      "no base, both have it: merged against an empty base",
      undefined,
      withRequest({ id: "R1", name: "Same", url: "/ours" }),
      withRequest({ id: "R1", name: "Same", url: "/theirs" }),
      (r) => [r.merged.requests[0].name, brief(r)],
      ["Same", [{ key: 'request:R1:["url"]', type: "field", field: "url" }]],
    ],
    [
      "no base, both added the same text differently: a text with no base merges against the empty text",
      undefined,
      withRequest({ id: "R1", docs: "a\n" }),
      withRequest({ id: "R1", docs: "a\n\nb\n" }),
      (r) => brief(r),
      [{ key: 'request:R1:["docs"]', type: "field", field: "docs" }],
    ],
    [
      "deleted on one side, unchanged on the other: deleted",
      base,
      base,
      snapshot(),
      (r) => [r.merged.requests, r.conflicts, r.changedLocally, r.changedRemotely],
      [[], [], true, false],
    ],
    [
      "a deep setting changed differently",
      withRequest({ id: "R1", settings: { http: { auth: { mode: "bearer", bearerToken: "a" } } } }),
      withRequest({ id: "R1", settings: { http: { auth: { mode: "bearer", bearerToken: "b" } } } }),
      withRequest({ id: "R1", settings: { http: { auth: { mode: "bearer", bearerToken: "c" } } } }),
      (r) => brief(r),
      [{ key: 'request:R1:["settings","http","auth","bearerToken"]', type: "field", field: "settings.http.auth.bearerToken" }],
    ],
    [
      "settings changed on different leaves of one mapping",
      withRequest({ id: "R1", settings: { http: { timeoutMs: 1, followRedirects: true } } }),
      withRequest({ id: "R1", settings: { http: { timeoutMs: 2, followRedirects: true } } }),
      withRequest({ id: "R1", settings: { http: { timeoutMs: 1, followRedirects: false, extra: null } } }),
      (r) => [r.merged.requests[0].settings, r.conflicts],
      [{ http: { timeoutMs: 2, followRedirects: false, extra: null } }, []],
    ],
    [
      "lists are leaves: a header added on both sides clashes",
      withRequest({ id: "R1", settings: { http: { headers: [] } } }),
      withRequest({ id: "R1", settings: { http: { headers: [{ id: "h1", key: "A" }] } } }),
      withRequest({ id: "R1", settings: { http: { headers: [{ id: "h2", key: "B" }] } } }),
      (r) => r.conflicts.map((c) => c.field),
      ["settings.http.headers"],
    ],
    [
      "mixed shapes: a mapping on two sides, a text on the third, is one leaf",
      withRequest({ id: "R1", settings: { x: { b: 1 } } }),
      withRequest({ id: "R1", settings: { x: { b: 2 } } }),
      withRequest({ id: "R1", settings: { x: "t" } }),
      (r) => [r.merged.requests[0].settings, r.conflicts.map((c) => [c.key, c.base, c.ours, c.theirs])],
      [{ x: { b: 2 } }, [['request:R1:["settings","x"]', { b: 1 }, { b: 2 }, "t"]]],
    ],
    [
      "a setting whose last leaf theirs removed keeps its empty mapping",
      withRequest({ id: "R1", url: "/a", settings: { grpc: { deadline: 1 } } }),
      withRequest({ id: "R1", url: "/b", settings: { grpc: { deadline: 1 } } }),
      withRequest({ id: "R1", url: "/a", settings: {} }),
      (r) => [r.merged.requests[0].url, r.merged.requests[0].settings],
      ["/b", {}],
    ],
    [
      "the collection record merges field by field",
      snapshot({ collection: { id: "c", name: "Demo", description: "", settings: {} } }),
      snapshot({ collection: { id: "c", name: "Demo 2", description: "", settings: {} } }),
      snapshot({ collection: { id: "c", name: "Demo", description: "Docs", settings: { auth: { mode: "basic" } } } }),
      (r) => r.merged.collection,
      { id: "c", name: "Demo 2", description: "Docs", settings: { auth: { mode: "basic" } } },
    ],
  ];
  it.each(rows)("%s", (_name, b, o, t, pick, expected) => {
    expect(pick(merge(b, o, t))).toEqual(expected);
  });

  it("resolutions: a side, theirs' copy back from a deletion, or a typed value", () => {
    const ours = withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("two", "ours") });
    const theirs = withRequest({ id: "R1", url: "/a", body: "{}", docs: docs6.replace("two", "theirs") });
    const docsKey = conflictKey("request", "R1", ["docs"]);
    const cases: Array<[Resolutions, string]> = [
      [{ [docsKey]: "ours" }, docs6.replace("two", "ours")],
      [{ [docsKey]: "theirs" }, docs6.replace("two", "theirs")],
      [{ [docsKey]: { value: "by hand\n" } }, "by hand\n"],
    ];
    for (const [resolutions, docs] of cases) {
      const result = merge(base, ours, theirs, resolutions);
      expect([result.merged.requests[0].docs, result.conflicts]).toEqual([docs, []]);
    }
    const changed = withRequest({ id: "R1", url: "/changed", body: "{}", docs: docs6 });
    const back = merge(base, snapshot(), changed, { "request:R1:*": "theirs" });
    expect([back.merged.requests, back.conflicts]).toEqual([changed.requests, []]);
    expect(merge(base, snapshot(), changed, { "request:R1:*": "ours" }).merged.requests).toEqual([]);
  });

  it("repairs the folder tree: lost parents come back from ours, else theirs; unknown ones send the item to the top", () => {
    const base = snapshot({ folders: [folder({ id: "P", name: "P", parentId: "G" }), folder({ id: "G", name: "G" })] });
    // Theirs deleted the whole chain; ours added a request into P: P and then G come back from ours.
    const fromOurs = merge(base, { ...base, requests: [request({ id: "q", folderId: "P" })] }, snapshot());
    expect(fromOurs.merged.folders.map((f) => [f.id, f.parentId])).toEqual([["P", "G"], ["G", ""]]);
    expect(fromOurs.merged.requests.map((r) => [r.id, r.folderId])).toEqual([["q", "P"]]);

    // Ours renamed P and deleted G, theirs renamed G and deleted P: both are delete-modify conflicts,
    // ours stands (P kept, G gone), and G comes back from theirs, the only side that has it.
    const ours = snapshot({ folders: [folder({ id: "P", name: "P ours", parentId: "G" })] });
    const theirs = snapshot({ folders: [folder({ id: "G", name: "G theirs" })] });
    const fromTheirs = merge(base, ours, theirs);
    expect(fromTheirs.conflicts.map((c) => c.key)).toEqual(["folder:P:*", "folder:G:*"]);
    expect(fromTheirs.merged.folders.map((f) => [f.id, f.name, f.parentId])).toEqual([["P", "P ours", "G"], ["G", "G theirs", ""]]);

    // Both deleted the chain while each added a request: nobody holds P any more, and X never was.
    const lost = merge(base, snapshot({ requests: [request({ id: "q", folderId: "P" })] }), snapshot({ requests: [request({ id: "t", folderId: "X" })] }));
    expect(lost.merged.requests.map((r) => [r.id, r.folderId])).toEqual([["q", ""], ["t", ""]]);
  });

  it("sends a folder whose parent is found nowhere to the top, and breaks self-parented folders", () => {
    const odd = snapshot({ folders: [folder({ id: "A", parentId: "nowhere" }), folder({ id: "B", parentId: "A" }), folder({ id: "S", parentId: "S" })] });
    const result = merge(odd, odd, odd);
    expect(result.merged.folders.map((f) => [f.id, f.parentId])).toEqual([["A", ""], ["B", "A"], ["S", ""]]);
    // The inputs are left as they were.
    expect(odd.folders.map((f) => f.parentId)).toEqual(["nowhere", "A", "S"]);
  });

  it("merges environments in the keyed form and rebuilds their variables", () => {
    const variable = (key: string, value: string, secret = false) => ({ key, value, secret });
    const env = (variables: ReturnType<typeof variable>[]) => snapshot({ environments: [environment({ id: "E", variables })] });
    const base = env([variable("HOST", "h"), variable("API_KEY", "k1"), variable("OLD", "o")]);
    // Ours adds NEW after HOST and drops OLD; theirs changes HOST and appends LAST.
    const ours = env([variable("HOST", "h"), variable("NEW", "n"), variable("API_KEY", "k1")]);
    const theirs = env([variable("HOST", "h2"), variable("API_KEY", "k1"), variable("OLD", "o"), variable("LAST", "l")]);
    const result = merge(base, ours, theirs);
    // The order is one list, so it clashes; ours stands, and the keys it lacks follow it.
    expect(result.conflicts.map((c) => c.key)).toEqual(['environment:E:["variableOrder"]']);
    expect(result.merged.environments[0].variables).toEqual([
      variable("HOST", "h2"),
      variable("NEW", "n"),
      variable("API_KEY", "k1"),
      variable("LAST", "l"),
    ]);

    const clash = merge(base, env([variable("API_KEY", "k2")]), env([variable("API_KEY", "k3")]));
    expect(clash.conflicts.map((c) => c.key)).toContain('environment:E:["variables","API_KEY","value"]');

    // Made secret here (a secret carries no value), changed there: the value clashes, the flag does not.
    const secretHere = merge(base, env([variable("HOST", "h"), variable("API_KEY", "", true), variable("OLD", "o")]), env([variable("HOST", "h"), variable("API_KEY", "k9"), variable("OLD", "o")]));
    expect(secretHere.conflicts.map((c) => [c.key, c.ours, c.theirs])).toEqual([['environment:E:["variables","API_KEY","value"]', undefined, "k9"]]);
    expect(secretHere.merged.environments[0].variables[1]).toEqual(variable("API_KEY", "", true));
    // A secret's value never counts: one side holding it and the other not is no change.
    const sameSecret = merge(env([variable("T", "", true)]), env([variable("T", "held", true)]), env([variable("T", "", true)]));
    expect([sameSecret.conflicts, sameSecret.changedLocally, sameSecret.changedRemotely]).toEqual([[], false, false]);
  });

  it("reads snapshots that are not well formed without throwing", () => {
    const broken = {
      collection: { id: "c", name: "Demo", description: "", settings: "not a mapping" },
      requests: [request({ id: "R", url: "/first" }), request({ id: "R", url: "/second" }), { name: "no id" }, 7],
    } as unknown as CollectionSnapshot;
    const result = merge(broken, broken, { ...broken, folders: [folder({ id: "F", parentId: "F" })] } as CollectionSnapshot);
    expect(result.merged.requests.map((r) => r.url)).toEqual(["/first"]);
    expect(result.merged.folders.map((f) => [f.id, f.parentId])).toEqual([["F", ""]]);
    expect(result.merged.environments).toEqual([]);
    expect(result.merged.collection.settings).toBe("not a mapping");
  });
});

describe("mergeObject", () => {
  const options = { entity: "request" as const, id: "R", name: "R" };

  it("keeps a hand-merged value out of the conflicts and takes absent results as absent", () => {
    const key = conflictKey("request", "R", ["url"]);
    expect(mergeObject({ url: "a" }, { url: "b" }, { url: "c" }, { ...options, resolutions: { [key]: { value: "d" } } })).toEqual({ value: { url: "d" }, conflicts: [] });
    // Theirs removed the URL, ours left it: the key goes.
    expect(mergeObject({ url: "a", n: 1 }, { url: "a", n: 2 }, { n: 1 }, options).value).toEqual({ n: 2 });
  });

  it("merges a leaf through the expand hook, child by child", () => {
    // Rows keyed by their id: ours edits a value, theirs adds a row, so no clash.
    const rows = (...items: Array<{ id: string; value: string }>) => ({ headers: items });
    const expand = (path: readonly string[], ...sides: unknown[]) => {
      if (path.join(".") !== "headers") return undefined;
      const lists = sides.map((side) => (Array.isArray(side) ? (side as Array<{ id: string }>) : []));
      const ids = [...new Set([...lists[1], ...lists[2], ...lists[0]].map((row) => row.id))];
      return {
        keys: ids,
        sides: (id: string) => lists.map((list) => list.find((row) => row.id === id)) as unknown as [unknown, unknown, unknown],
        join: (children: ReadonlyArray<readonly [string, unknown]>) => children.map(([, row]) => row),
      };
    };
    const result = mergeObject(
      rows({ id: "a", value: "1" }),
      rows({ id: "a", value: "2" }),
      rows({ id: "a", value: "1" }, { id: "b", value: "new" }),
      { ...options, expand },
    );
    expect(result).toEqual({ value: rows({ id: "a", value: "2" }, { id: "b", value: "new" }), conflicts: [] });
    const clash = mergeObject(rows({ id: "a", value: "1" }), rows({ id: "a", value: "2" }), rows({ id: "a", value: "3" }), { ...options, expand });
    expect(clash.conflicts.map((c) => c.key)).toEqual(['request:R:["headers","a","value"]']);
  });
});

describe("deepEqual", () => {
  const rows: Array<[unknown, unknown, boolean]> = [
    [{ a: 1, b: undefined }, { a: 1 }, true],
    [{ a: null }, {}, false],
    [{ a: [1, { b: 2 }] }, { a: [1, { b: 2 }] }, true],
    [[1, 2], [2, 1], false],
    [{ 0: "x" }, ["x"], false],
    [{}, [], false],
    ["1", 1, false],
    [{ a: { b: { c: 1 } } }, { a: { b: { c: 2 } } }, false],
  ];
  it.each(rows)("%j and %j: %s", (a, b, equal) => {
    expect(deepEqual(a, b)).toBe(equal);
    expect(deepEqual(b, a)).toBe(equal);
  });
});
