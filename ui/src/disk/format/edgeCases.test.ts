// The format's edge cases in one table: each row builds its input, runs the format and names the
// result it must give.
import { describe, expect, it } from "vitest";
import { writeFileSet } from "./writer";
import { readFileSet } from "./reader";
import { parseSyncConfig } from "./syncConfig";
import { upsertSyncConfigEntry } from "./syncUpsert";
import { folder, folderChain, request, snapshot } from "./fixtures/build";

const head = "format: quelvar.sync/1\n";
const pathsOf = (files: Record<string, string>) => Object.keys(files);
const write = (parts: Parameters<typeof snapshot>[0]) => writeFileSet(snapshot(parts), { environments: false });
const listed = "version: 1\ncollections:\n  - name: Demo\n    path: demo\n";

const rows: Array<[string, () => unknown, unknown]> = [
  [
    "a Cyrillic name and a name without letters",
    () => pathsOf(write({ requests: [request({ id: "r", name: "Получить пользователя" }), request({ id: "7F3E9A10-1", name: "!!!" })] }).files),
    ["poluchyt-polzovatelya.request.yaml", "quelvar.yaml", "request-7f3e9a10.request.yaml"],
  ],
  [
    "Users and users at the top, lower order first; Environments is reserved",
    () =>
      pathsOf(
        write({
          folders: [folder({ id: "2", name: "users", order: 1 }), folder({ id: "1", name: "Users", order: 1 }), folder({ id: "3", name: "Environments" })],
        }).files,
      ),
    ["environments-2/_folder.yaml", "quelvar.yaml", "users-2/_folder.yaml", "users/_folder.yaml"],
  ],
  [
    "empty description and settings; order 0 is written",
    () => {
      const { files } = write({ requests: [request({ id: "r", name: "r" })] });
      return [files["quelvar.yaml"], files["r.request.yaml"].includes("\norder: 0\n")];
    },
    ["format: quelvar.sync/1\nid: c-1\nname: Demo\n", true],
  ],
  [
    "a reference token is written as it is, a literal one as a placeholder with a warning",
    () => {
      const token = (value: string) => ({ http: { auth: { bearerToken: value } } });
      const { files, warnings } = write({
        requests: [request({ id: "a", name: "ref", settings: token("{{ token }}") }), request({ id: "b", name: "get user", settings: token("abc") })],
      });
      return [files["ref.request.yaml"].includes('bearerToken: "{{ token }}"'), files["get-user.request.yaml"].includes('"{{get_user_bearerToken}}"'), warnings.map((w) => w.kind === "secret-redacted" && w.field)];
    },
    [true, true, ["http.auth.bearerToken"]],
  ],
  [
    "a/b with one request: two folders with ids from their paths",
    () => {
      const { snapshot: read } = readFileSet({ "quelvar.yaml": `${head}id: c\n`, "a/b/x.request.yaml": head }, { makeId: (path) => `<${path}>` });
      return [read.folders.map((f) => [f.id, f.name, f.parentId]), read.requests.map((r) => r.folderId)];
    },
    [[["<a>", "a", ""], ["<a/b>", "b", "<a>"]], ["<a/b>"]],
  ],
  [
    "no quelvar.yaml",
    () => {
      const { snapshot: read, warnings } = readFileSet({});
      return [read.collection.name, warnings.find((w) => w.kind === "invalid-file")];
    },
    ["Collection", { kind: "invalid-file", path: "quelvar.yaml", message: "missing" }],
  ],
  [
    "default given as the text true",
    () => readFileSet({ "environments/e.env.yaml": `${head}id: e\ndefault: "true"\n` }).snapshot.environments[0].isDefault,
    false,
  ],
  [
    "protocol SOAP, and one outside the list",
    () =>
      readFileSet({ "a.request.yaml": `${head}id: a\nprotocol: SOAP\n`, "b.request.yaml": `${head}id: b\nprotocol: FOO\n` }).snapshot.requests.map((r) => r.protocol),
    ["SOAP", "HTTP"],
  ],
  [
    "sync.yaml with version 2, and with api and api/next",
    () => [
      parseSyncConfig("version: 2\n").problems,
      parseSyncConfig("version: 1\ncollections:\n  - {name: A, path: api}\n  - {name: N, path: api/next}\n").problems,
    ],
    [
      [{ path: "version", message: "version 2 is not supported; this version of Quelvar reads version 1" }],
      [{ path: "collections[1].path", message: 'api/next and api ("A") are inside each other' }],
    ],
  ],
  ["a sync.yaml that already lists the collection", () => upsertSyncConfigEntry(listed, { name: "Demo", path: "demo", environments: false }), { text: listed, changed: false }],
  [
    "66 levels: directories for 65, the 66th level's requests at the top",
    () => {
      const { files } = writeFileSet(folderChain(66), { environments: false });
      return [pathsOf(files).filter((p) => p.endsWith("_folder.yaml")).length, Object.hasOwn(files, "at-66.request.yaml")];
    },
    [65, true],
  ],
];

describe("edge cases", () => {
  it.each(rows)("%s", (_, run, expected) => {
    expect(run()).toEqual(expected);
  });
});
