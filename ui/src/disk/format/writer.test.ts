// The writer: the exact files of small collections, key order and omission, masking, directory and
// file names with their visiting order, the YAML form, and the golden file set on disk.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import YAML from "yaml";
import { writeFileSet } from "./writer";
import type { FormatWarning } from "./records";
import { goldenSnapshot } from "./fixtures/golden";
import { environment, folder, folderChain, request, snapshot } from "./fixtures/build";

const demo = snapshot({
  collection: { id: "0190f5c2-0000-7000-8000-00000000d340", name: "Demo", description: "", settings: {} },
  folders: [
    folder({ id: "b-users", name: "users", order: 2 }),
    folder({ id: "a-users", name: "Users", order: 1 }),
    folder({ id: "env", name: "Environments", order: 3 }),
  ],
  requests: [
    request({ id: "r-ru", name: "Получить пользователя", folderId: "a-users" }),
    request({ id: "7F3E9A10-5555-7000-8000-000000000001", name: "!!!" }),
    request({ id: "r-get", name: "get user", settings: { http: { auth: { bearerToken: "abc" } } } }),
  ],
});

describe("writeFileSet", () => {
  it("writes the demo collection as the format's paths, masking the literal token", () => {
    const { files, warnings } = writeFileSet(demo, { environments: false });
    expect(Object.keys(files)).toEqual([
      "environments-2/_folder.yaml",
      "get-user.request.yaml",
      "quelvar.yaml",
      "request-7f3e9a10.request.yaml",
      "users-2/_folder.yaml",
      "users/_folder.yaml",
      "users/poluchyt-polzovatelya.request.yaml",
    ]);
    expect(files["quelvar.yaml"]).toBe("format: quelvar.sync/1\nid: 0190f5c2-0000-7000-8000-00000000d340\nname: Demo\n");
    expect(Object.values(files).some((text) => text.includes("abc"))).toBe(false);
    expect(files["get-user.request.yaml"]).toBe(
      [
        "format: quelvar.sync/1",
        "id: r-get",
        "name: get user",
        "protocol: HTTP",
        "order: 0",
        "settings:",
        "  http:",
        "    auth:",
        '      bearerToken: "{{get_user_bearerToken}}"',
        "",
      ].join("\n"),
    );
    expect(files["users/_folder.yaml"]).toContain("id: a-users\n");
    expect(files["users-2/_folder.yaml"]).toContain("id: b-users\n");
    expect(warnings).toEqual([
      {
        kind: "secret-redacted",
        entity: "request",
        id: "r-get",
        name: "get user",
        field: "http.auth.bearerToken",
        variable: "get_user_bearerToken",
      },
    ]);
    // The snapshot itself keeps its secret.
    expect(demo.requests[2].settings).toEqual({ http: { auth: { bearerToken: "abc" } } });
  });

  it("writes keys in the format's order and leaves out missing, empty texts and empty mappings", () => {
    const { files } = writeFileSet(
      snapshot({
        collection: { id: "c", name: "", description: "About", settings: { z: 1, a: { y: [], b: false } } },
        requests: [
          request({
            id: "r",
            name: "N",
            protocol: "SOAP",
            method: "POST",
            url: "u",
            order: 0,
            body: "b",
            docs: "d",
            settings: { s: 0 },
          }),
        ],
        environments: [environment({ id: "e", name: "E", isDefault: false })],
      }),
      { environments: true },
    );
    expect(files["quelvar.yaml"]).toBe(
      "format: quelvar.sync/1\nid: c\ndescription: About\nsettings:\n  a:\n    b: false\n    y: []\n  z: 1\n",
    );
    expect(files["n.request.yaml"]).toBe(
      "format: quelvar.sync/1\nid: r\nname: N\nprotocol: SOAP\nmethod: POST\nurl: u\norder: 0\nbody: b\ndocs: d\nsettings:\n  s: 0\n",
    );
    // `default` only when true; an empty variable list stays.
    expect(files["environments/e.env.yaml"]).toBe("format: quelvar.sync/1\nid: e\nname: E\nvariables: []\n");
  });

  it("sorts settings keys in code units at every depth, inside lists too, and keeps list order", () => {
    const settings = { b: 1, B: 2, "10": 3, "2": 4, a: [{ z: 1, y: 2 }, "x"], "é": 5, e: 6 };
    const { files } = writeFileSet(snapshot({ collection: { id: "c", name: "C", description: "", settings } }), {
      environments: false,
    });
    expect(files["quelvar.yaml"]).toBe(
      [
        "format: quelvar.sync/1",
        "id: c",
        "name: C",
        "settings:",
        '  "10": 3',
        '  "2": 4',
        "  B: 2",
        "  a:",
        "    - y: 2",
        "      z: 1",
        "    - x",
        "  b: 1",
        "  e: 6",
        "  é: 5",
        "",
      ].join("\n"),
    );
  });

  it("writes multi-line texts as literal blocks, never wraps long lines, and ends with a line feed", () => {
    const long = "word ".repeat(60).trim();
    const { files } = writeFileSet(
      snapshot({ requests: [request({ id: "r", name: "R", body: "line one\nline two\n", docs: "# Title\n\n  indented", url: long })] }),
      { environments: false },
    );
    const text = files["r.request.yaml"];
    expect(text).toContain(`url: ${long}\n`);
    expect(text).toContain("body: |\n  line one\n  line two\n");
    expect(text).toContain("docs: |-\n  # Title\n\n    indented\n");
    expect(text.endsWith("\n")).toBe(true);
  });

  it("writes environments only when they are synced, secrets without their value", () => {
    const withEnvironments = snapshot({
      environments: [
        environment({
          id: "e1",
          name: "Prod",
          isDefault: true,
          variables: [
            { key: "token", value: "s3cr3t", secret: true },
            { key: "host", value: "example.test", secret: false },
          ],
        }),
      ],
    });
    expect(Object.keys(writeFileSet(withEnvironments, { environments: false }).files)).toEqual(["quelvar.yaml"]);
    const { files } = writeFileSet(withEnvironments, { environments: true });
    expect(files["environments/prod.env.yaml"]).toBe(
      "format: quelvar.sync/1\nid: e1\nname: Prod\ndefault: true\nvariables:\n  - key: token\n    secret: true\n  - key: host\n    value: example.test\n",
    );
  });

  it("makes names unique in their own scope, in the order of `order` then id in code units", () => {
    const { files } = writeFileSet(
      snapshot({
        folders: [
          folder({ id: "b", name: "API", order: 1 }),
          folder({ id: "a", name: "api", order: 1 }), // same order: id "a" < "b" goes first
          folder({ id: "Z", name: "Api", order: 1 }), // "Z" < "a" in code units, unlike a locale's order
          folder({ id: "c1", name: "api", parentId: "a" }), // a subfolder's siblings are its own scope
          folder({ id: "q", name: ".quelvar" }),
        ],
        requests: [
          request({ id: "r2", name: "Ping", order: 0 }),
          request({ id: "r1", name: "ping", order: 0 }),
          request({ id: "r0", name: "PING", order: -1 }),
          request({ id: "r3", name: "ping", folderId: "a" }), // another directory: no suffix
          request({ id: "r4", name: "api" }), // request files and folder directories do not clash
        ],
        environments: [
          environment({ id: "e2", name: "dev" }),
          environment({ id: "e1", name: "Dev" }), // "Dev" < "dev": sorted by name first
        ],
      }),
      { environments: true },
    );
    const idIn = (path: string) => /\nid: (.*)\n/.exec(files[path])?.[1];
    expect(idIn("api/_folder.yaml")).toBe("Z");
    expect(idIn("api-2/_folder.yaml")).toBe("a");
    expect(idIn("api-3/_folder.yaml")).toBe("b");
    expect(idIn("api-2/api/_folder.yaml")).toBe("c1");
    expect(idIn("quelvar/_folder.yaml")).toBe("q");
    expect(idIn("ping.request.yaml")).toBe("r0");
    expect(idIn("ping-2.request.yaml")).toBe("r1");
    expect(idIn("ping-3.request.yaml")).toBe("r2");
    expect(idIn("api-2/ping.request.yaml")).toBe("r3");
    expect(idIn("api.request.yaml")).toBe("r4");
    expect(idIn("environments/dev.env.yaml")).toBe("e1");
    expect(idIn("environments/dev-2.env.yaml")).toBe("e2");
  });

  it("names masked variables after the file's unique slug and the folder's directory", () => {
    const secret = { http: { auth: { bearerToken: "t", basicPassword: "p" } }, kafka: { password: "k" } };
    const { files, warnings } = writeFileSet(
      snapshot({
        folders: [
          folder({ id: "f1", name: "Team A" }),
          folder({ id: "f2", name: "Team-A", order: 1, settings: { auth: { apiKeyValue: "key" } } }),
        ],
        requests: [request({ id: "r1", name: "Call" }), request({ id: "r2", name: "Call", settings: secret })],
      }),
      { environments: false },
    );
    expect(files["team-a-2/_folder.yaml"]).toContain('apiKeyValue: "{{team_a_2_apiKeyValue}}"');
    expect(files["call-2.request.yaml"]).toContain('bearerToken: "{{call_2_bearerToken}}"');
    expect(warnings.map((w) => (w.kind === "secret-redacted" ? `${w.entity} ${w.field} ${w.variable}` : w.kind))).toEqual([
      "folder auth.apiKeyValue team_a_2_apiKeyValue",
      "request http.auth.basicPassword call_2_basicPassword",
      "request http.auth.bearerToken call_2_bearerToken",
      "request kafka.password call_2_password",
    ]);
  });

  it.each([
    ["a reference", "{{token}}", false],
    ["a reference with blanks inside the braces", "{{ token }}", false],
    ["a reference inside other text", "Bearer {{ my.token-$1 }}", false],
    ["blank", "   ", false],
    ["empty", "", false],
    ["literal text", "abc", true],
    ["broken braces", "{{ to ken }}", true],
    ["a number is not text", 42, false],
  ])("masks a bearer token that is %s: %j → %s", (_, value, masked) => {
    const settings = { http: { auth: { bearerToken: value } } };
    const { files, warnings } = writeFileSet(snapshot({ requests: [request({ id: "r", name: "x", settings })] }), {
      environments: false,
    });
    expect(warnings.length).toBe(masked ? 1 : 0);
    const written = YAML.parse(files["x.request.yaml"]).settings.http.auth.bearerToken;
    expect(written).toBe(masked ? "{{x_bearerToken}}" : value);
  });

  it("masks every credential field of requests, and the auth fields of the collection and folders", () => {
    const { files, warnings } = writeFileSet(goldenSnapshot, { environments: true });
    const all = Object.values(files).join("\n");
    for (const literal of ["col-", "fold-", "req-", "kafka-secret", "mqtt-secret", "nats-token", "nats-secret", "rabbit-secret", "never-written"]) {
      expect(all).not.toContain(literal);
    }
    const counted = (entity: string) => warnings.filter((w) => w.kind === "secret-redacted" && w.entity === entity).length;
    expect([counted("collection"), counted("folder"), counted("request")]).toEqual([8, 8, 13]);
  });

  it("writes exactly the committed golden file set", () => {
    const root = join(import.meta.dirname, "fixtures", "golden");
    const expected: Record<string, string> = {};
    const walk = (directory: string): void => {
      for (const name of readdirSync(directory)) {
        const path = join(directory, name);
        if (statSync(path).isDirectory()) walk(path);
        else expected[relative(root, path).split("\\").join("/")] = readFileSync(path, "utf8");
      }
    };
    walk(root);
    const { files } = writeFileSet(goldenSnapshot, { environments: true });
    expect(Object.keys(files).sort()).toEqual(Object.keys(expected).sort());
    for (const path of Object.keys(files)) expect(files[path], path).toBe(expected[path]);
  });

  it("gives directories to 65 levels; a deeper folder's requests go to the top, with a warning", () => {
    const { files, warnings } = writeFileSet(folderChain(66), { environments: false });
    const directories = Object.keys(files).filter((path) => path.endsWith("/_folder.yaml"));
    expect(directories).toHaveLength(65);
    const deepest = Array.from({ length: 65 }, (_, i) => `l${i + 1}`).join("/");
    expect(files[`${deepest}/_folder.yaml`]).toContain("id: f65\n");
    expect(files[`${deepest}/at-65.request.yaml`]).toContain("id: r65\n");
    expect(files["at-66.request.yaml"]).toContain("id: r66\n");
    expect(warnings).toEqual([{ kind: "folder-not-written", id: "f66", name: "L66" }]);
  });

  it("reports orphaned folders in a cycle, and places a parent id it does not know at the top", () => {
    const { files, warnings } = writeFileSet(
      snapshot({
        folders: [
          folder({ id: "x", name: "X", parentId: "y" }),
          folder({ id: "y", name: "Y", parentId: "x" }),
          folder({ id: "self", name: "Self", parentId: "self" }),
          folder({ id: "lost", name: "Lost", parentId: "gone" }),
        ],
        requests: [request({ id: "r", name: "In cycle", folderId: "x" })],
      }),
      { environments: false },
    );
    expect(Object.keys(files)).toEqual(["in-cycle.request.yaml", "lost/_folder.yaml", "quelvar.yaml"]);
    expect(warnings).toEqual<FormatWarning[]>([
      { kind: "folder-not-written", id: "x", name: "X" },
      { kind: "folder-not-written", id: "y", name: "Y" },
      { kind: "folder-not-written", id: "self", name: "Self" },
    ]);
  });

  it("writes a __proto__ settings key as an ordinary key", () => {
    const settings = JSON.parse('{"__proto__": {"polluted": true}, "a": 1}');
    const { files } = writeFileSet(snapshot({ collection: { id: "c", name: "C", description: "", settings } }), {
      environments: false,
    });
    expect(files["quelvar.yaml"]).toContain("settings:\n  __proto__:\n    polluted: true\n  a: 1\n");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
