// The reader over hand-edited and damaged files, the write → read round trips, and reading for
// sync: ids every computer derives alike (recomputed here with Node's own SHA-1) and the refusal
// of a set with unreadable files.
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import YAML from "yaml";
import { readFileSet, readForSync, syncIdNamespace, SyncRemoteInvalidError } from "./reader";
import { writeFileSet } from "./writer";
import type { CollectionSnapshot, FileSet, FormatWarning } from "./records";
import { goldenSnapshot } from "./fixtures/golden";
import { environment, folder, request, snapshot } from "./fixtures/build";

const head = "format: quelvar.sync/1\n";
const counter = () => {
  let n = 0;
  return (path: string) => `made-${(n += 1)}-${path}`;
};

function sortedById(value: CollectionSnapshot): CollectionSnapshot {
  const byId = <T extends { id: string }>(list: T[]) => [...list].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return { ...value, folders: byId(value.folders), requests: byId(value.requests), environments: byId(value.environments) };
}

/** Version-5 UUID computed independently of the uuid library. */
function referenceV5(name: string): string {
  const namespace = Buffer.from(syncIdNamespace.replaceAll("-", ""), "hex");
  const hash = createHash("sha1").update(Buffer.concat([namespace, Buffer.from(name, "utf8")])).digest();
  hash[6] = (hash[6] & 0x0f) | 0x50;
  hash[8] = (hash[8] & 0x3f) | 0x80;
  const hex = hash.subarray(0, 16).toString("hex");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

describe("readFileSet", () => {
  it("reads a set without quelvar.yaml as the collection \"Collection\" with a warning", () => {
    const { snapshot: read, warnings } = readFileSet({ "x.request.yaml": `${head}id: r\n` }, { makeId: () => "c-made" });
    expect(read.collection).toEqual({ id: "c-made", name: "Collection", description: "", settings: {} });
    expect(warnings).toContainEqual({ kind: "invalid-file", path: "quelvar.yaml", message: "missing" });
  });

  it("turns damaged files into warnings and reads the rest", () => {
    const broken = "url: [";
    const files: FileSet = {
      "quelvar.yaml": `${head}id: c\nname: C\n`,
      "broken.request.yaml": broken,
      "list.request.yaml": "- a\n- b\n",
      "scalar.request.yaml": "just text\n",
      "empty.request.yaml": "",
      "dup/_folder.yaml": "id: a\nid: b\n",
      "ok.request.yaml": `${head}id: ok\n`,
      "notes.txt": "hello",
      "_folder.yaml": `${head}id: top\n`,
      "environments/sub/x.env.yaml": `${head}id: e\n`,
      "environments/readme.yaml": "a: 1\n",
      ".quelvar/sync.yaml": "version: 1\n",
      ".quelvar/local/state.json": "{}",
    };
    const { snapshot: read, warnings } = readFileSet(files, { makeId: counter() });
    expect(read.requests.map((r) => r.id)).toEqual(["ok"]);
    expect(read.folders).toEqual([]);
    expect(warnings).toEqual<FormatWarning[]>([
      { kind: "unknown-file", path: "_folder.yaml" },
      { kind: "invalid-file", path: "broken.request.yaml", message: YAML.parseDocument(broken).errors[0].message },
      { kind: "invalid-file", path: "dup/_folder.yaml", message: YAML.parseDocument("id: a\nid: b\n").errors[0].message },
      { kind: "invalid-file", path: "empty.request.yaml", message: "expected a YAML mapping" },
      { kind: "unknown-file", path: "environments/readme.yaml" },
      { kind: "unknown-file", path: "environments/sub/x.env.yaml" },
      { kind: "invalid-file", path: "list.request.yaml", message: "expected a YAML mapping" },
      { kind: "unknown-file", path: "notes.txt" },
      { kind: "invalid-file", path: "scalar.request.yaml", message: "expected a YAML mapping" },
    ]);
  });

  it("keeps the library's alias limit: an alias bomb is an unreadable file", () => {
    const bomb = ["a: &a [x, x, x, x, x, x, x, x, x, x]", ..."bcdefgh".split("").map((k, i) => `${k}: &${k} [${Array(10).fill(`*${"abcdefgh"[i]}`).join(", ")}]`)].join("\n");
    const { warnings } = readFileSet({ "quelvar.yaml": `${head}id: c\n`, "bomb.request.yaml": `${bomb}\n` });
    expect(warnings).toEqual([
      { kind: "invalid-file", path: "bomb.request.yaml", message: expect.stringContaining("alias") },
    ]);
  });

  it("makes a folder for each directory above a request, with ids made from their paths", () => {
    const makeId = counter();
    const { snapshot: read, warnings } = readFileSet(
      { "quelvar.yaml": `${head}id: c\n`, "a/b/x.request.yaml": `${head}name: X\n` },
      { makeId },
    );
    expect(read.folders).toEqual([
      { id: "made-1-a", name: "a", parentId: "", order: 0, settings: {} },
      { id: "made-2-a/b", name: "b", parentId: "made-1-a", order: 0, settings: {} },
    ]);
    expect(read.requests).toEqual([expect.objectContaining({ id: "made-3-a/b/x.request.yaml", name: "X", folderId: "made-2-a/b" })]);
    expect(warnings).toEqual([
      { kind: "id-generated", path: "a", id: "made-1-a" },
      { kind: "id-generated", path: "a/b", id: "made-2-a/b" },
      { kind: "id-generated", path: "a/b/x.request.yaml", id: "made-3-a/b/x.request.yaml" },
    ]);
  });

  it("takes a folder's fields from its _folder.yaml, its id made for that file's path when missing", () => {
    const { snapshot: read } = readFileSet(
      {
        "quelvar.yaml": `${head}id: c\n`,
        "team/_folder.yaml": `${head}name: The Team\norder: 4\nsettings:\n  auth:\n    mode: No auth\n`,
        "team/inner/_folder.yaml": `${head}id: "  f-inner  "\n`,
      },
      { makeId: (path) => `id:${path}` },
    );
    expect(read.folders).toEqual([
      { id: "id:team/_folder.yaml", name: "The Team", parentId: "", order: 4, settings: { auth: { mode: "No auth" } } },
      { id: "f-inner", name: "inner", parentId: "id:team/_folder.yaml", order: 0, settings: {} },
    ]);
  });

  it("reads hand edits with the format's coercions", () => {
    const files: FileSet = {
      "quelvar.yaml": `${head}id: 42\nname: true\ndescription: [a]\nsettings: [1, 2]\n`,
      "p1.request.yaml": `${head}id: a\nprotocol: SOAP\norder: "3"\n`,
      "p2.request.yaml": `${head}id: b\nprotocol: 10\norder: x\n`,
      "p3.request.yaml": `${head}id: c\nprotocol: FOO\norder: .inf\n`,
      "p4.request.yaml": `${head}id: d\nprotocol: rabbit\norder: true\nmethod: 7\nurl: 1.5\nbody: {a: 1}\n`,
      "p5.request.yaml": `${head}id: e\nprotocol: request_protocol_grpc\norder: -2.5\n`,
      "p6.request.yaml": `${head}id: f\nprotocol: stan\n`,
      "environments/dev.env.yaml": [
        head + "id: e1",
        'default: "true"',
        "variables:",
        "  - {key: a, value: 1}",
        '  - {key: b, secret: "true", value: shown}',
        "  - {key: c, secret: true, value: hidden}",
        "  - {key: '', value: dropped}",
        "  - just text",
        "  - {key: d}",
        "",
      ].join("\n"),
      "environments/prod.env.yaml": `${head}id: e2\nname: Production\ndefault: true\nvariables: nope\n`,
    };
    const { snapshot: read } = readFileSet(files);
    expect(read.collection).toEqual({ id: "42", name: "true", description: "", settings: {} });
    const byId = Object.fromEntries(read.requests.map((r) => [r.id, r]));
    expect(Object.values(byId).map((r) => [r.id, r.protocol, r.order])).toEqual([
      ["a", "SOAP", 3],
      ["b", "SOAP", 0],
      ["c", "HTTP", 0],
      ["d", "RabbitMQ", 0],
      ["e", "gRPC", -2.5],
      ["f", "NATS", 0],
    ]);
    expect([byId.d.method, byId.d.url, byId.d.body, byId.d.name]).toEqual(["7", "1.5", "", "p4"]);
    expect(read.environments).toEqual([
      {
        id: "e1",
        name: "dev",
        isDefault: false,
        variables: [
          { key: "a", value: "1", secret: false },
          { key: "b", value: "shown", secret: false },
          { key: "c", value: "", secret: true },
          { key: "d", value: "", secret: false },
        ],
      },
      { id: "e2", name: "Production", isDefault: true, variables: [] },
    ]);
  });

  it("reads a __proto__ key as an ordinary key, changing no prototype", () => {
    const { snapshot: read } = readFileSet({
      "quelvar.yaml": `${head}id: c\n__proto__: {name: Injected}\nsettings:\n  __proto__:\n    polluted: true\n`,
      "r.request.yaml": `${head}__proto__:\n  id: injected\n`,
    }, { makeId: () => "made" });
    const settings = read.collection.settings;
    expect(Object.getPrototypeOf(settings)).toBe(Object.prototype);
    expect(Object.keys(settings)).toEqual(["__proto__"]);
    expect((settings as { polluted?: unknown }).polluted).toBeUndefined();
    expect(read.collection.name).toBe("Collection");
    expect(read.requests[0].id).toBe("made");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

describe("round trips", () => {
  const tricky = snapshot({
    collection: { id: "c-1", name: "Tricky", description: "  leading blanks\ntrailing blank \n\n", settings: { n: null, list: [] } },
    folders: [
      folder({ id: "f1", name: "Outer", order: 2, settings: { auth: { mode: "Inherit auth", bearerToken: "" } } }),
      folder({ id: "f2", name: "Inner", parentId: "f1", order: -1 }),
      folder({ id: "f3", name: "Outer", order: 1.5 }),
    ],
    requests: [
      request({
        id: "r1",
        name: "- looks: like yaml #",
        folderId: "f2",
        protocol: "GraphQL",
        method: "POST",
        url: "https://x.test/?q=1#frag",
        order: 3,
        body: "query {\n\tuser\n}",
        docs: "true",
        settings: { graphql: { variables: "{}" }, "2": { "10": "0012", z: "null" }, deep: [[{ b: 1, a: [true] }]] },
      }),
      request({ id: "r2", name: "Ünïcode ✓ 😀", folderId: "f3", protocol: "MCP", body: "\n\nstarts with blank lines" }),
      request({ id: "r3", name: "top", protocol: "SOAP", body: "<a>\r\n</a>" }),
    ],
    environments: [
      environment({
        id: "e1",
        name: "Dev",
        isDefault: true,
        variables: [
          { key: "token", value: "", secret: true },
          { key: "n", value: "123", secret: false },
          { key: "m", value: "a\nb", secret: false },
        ],
      }),
    ],
  });

  it("reads back what was written without loss", () => {
    const { files } = writeFileSet(tricky, { environments: true });
    const { snapshot: read, warnings } = readFileSet(files);
    expect(warnings).toEqual([]);
    expect(sortedById(read)).toEqual(sortedById(tricky));
  });

  it("write, read, write gives identical bytes, for the golden set too", () => {
    for (const original of [tricky, goldenSnapshot]) {
      const first = writeFileSet(original, { environments: true }).files;
      const second = writeFileSet(readFileSet(first).snapshot, { environments: true }).files;
      expect(second).toEqual(first);
      expect(Object.keys(second)).toEqual(Object.keys(first));
    }
  });

  it("reads the golden set back with placeholders where the secrets were", () => {
    const { snapshot: read } = readFileSet(writeFileSet(goldenSnapshot, { environments: true }).files);
    const main = read.requests.find((r) => r.protocol === "HTTP" && r.folderId !== "");
    expect(main?.settings).toMatchObject({
      http: { auth: { bearerToken: "{{http_call_bearerToken}}", basicUsername: "{{username}}" } },
      kafka: { password: "{{http_call_password}}", brokers: "localhost:9092" },
    });
    expect(read.environments.find((e) => e.name === "Staging")?.variables[1]).toEqual({ key: "apiKey", value: "", secret: true });
  });
});

describe("readForSync", () => {
  const linked = "0190f5c2-aaaa-7bbb-8ccc-000000000001";
  const files: FileSet = {
    "quelvar.yaml": `${head}id: someone-else\nname: Synced\n`,
    "a/_folder.yaml": `${head}name: A\n`,
    "a/b/x.request.yaml": `${head}name: X\n`,
    "environments/dev.env.yaml": `${head}name: Dev\n`,
  };

  it("makes version-5 ids of collection id and path, the same on every run", () => {
    const first = readForSync(files, linked, true);
    const second = readForSync(files, linked, true);
    expect(second.snapshot).toEqual(first.snapshot);
    const read = first.snapshot;
    expect(read.collection.id).toBe(linked);
    expect(read.folders.map((f) => [f.name, f.id])).toEqual([
      ["A", referenceV5(`${linked}:a/_folder.yaml`)],
      ["b", referenceV5(`${linked}:a/b`)],
    ]);
    expect(read.requests[0].id).toBe(referenceV5(`${linked}:a/b/x.request.yaml`));
    expect(read.environments[0].id).toBe(referenceV5(`${linked}:environments/dev.env.yaml`));
    // No warning for the collection: its id is the link's.
    expect(first.warnings.map((w) => w.kind === "id-generated" && w.path)).toEqual([
      "environments/dev.env.yaml",
      "a/_folder.yaml",
      "a/b",
      "a/b/x.request.yaml",
    ]);
  });

  it("drops environments unless they are synced, even unreadable ones", () => {
    const read = readForSync({ ...files, "environments/bad.env.yaml": "[" }, linked, false);
    expect(read.snapshot.environments).toEqual([]);
    expect(read.warnings.some((w) => "path" in w && w.path.startsWith("environments/"))).toBe(false);
  });

  it("fails on unreadable files, naming each with the parser's message", () => {
    const bad = { ...files, "a/b/x.request.yaml": "url: [", "z.request.yaml": "- 1\n" };
    let caught: unknown;
    try {
      readForSync(bad, linked, true);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(SyncRemoteInvalidError);
    const error = caught as SyncRemoteInvalidError;
    expect(error.name).toBe("SyncRemoteInvalidError");
    expect(error.message.startsWith("The repository has files Quelvar cannot read: a/b/x.request.yaml (")).toBe(true);
    expect(error.message.endsWith("), z.request.yaml (expected a YAML mapping)")).toBe(true);
    expect(error.files.map((f) => f.path)).toEqual(["a/b/x.request.yaml", "z.request.yaml"]);
  });

  it("fails when quelvar.yaml is missing", () => {
    expect(() => readForSync({ "x.request.yaml": `${head}id: r\n` }, linked, false)).toThrow(
      "The repository has files Quelvar cannot read: quelvar.yaml (missing)",
    );
  });
});
