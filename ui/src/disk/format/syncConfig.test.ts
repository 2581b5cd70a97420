// ".quelvar/sync.yaml": every check with the exact key it names, the settings read from a valid
// file, the layouts, and the upsert that keeps a hand-written file's bytes.
import { describe, expect, it } from "vitest";
import YAML from "yaml";
import { layoutPath, parseSyncConfig, syncLayoutChoices, type SyncConfigProblem } from "./syncConfig";
import { upsertSyncConfigEntry } from "./syncUpsert";

const uuid = "0190F5C2-AAAA-7BBB-8CCC-000000000001";
const known = "unknown key (known keys: version, defaultBranch, pullRequests, layout, collections, secrets, review)";
const entryKnown = "unknown key (known keys: name, path, id, environments)";

describe("parseSyncConfig checks", () => {
  const brokenYaml = "version: [1\n";
  const cases: Array<[string, string, SyncConfigProblem[]]> = [
    ["too large", `version: 1\n# ${"x".repeat(65_536)}\n`, [{ path: "", message: "the file is larger than 64 KB" }]],
    [
      "not YAML: the first line of the parser's message",
      brokenYaml,
      [{ path: "", message: `not valid YAML: ${YAML.parseDocument(brokenYaml).errors[0].message.split("\n")[0]}` }],
    ],
    ["not a mapping", "- version: 1\n", [{ path: "", message: "the file must be a mapping with a version key" }]],
    ["empty file", "", [{ path: "", message: "the file must be a mapping with a version key" }]],
    ["unknown top-level key", "version: 1\ncolections: []\n", [{ path: "colections", message: known }]],
    ["version missing", "layout: single\n", [{ path: "version", message: "is required; this version of Quelvar reads version 1" }]],
    ["version as text", 'version: "1"\n', [{ path: "version", message: "must be the number 1" }]],
    ["version not whole", "version: 1.5\n", [{ path: "version", message: "must be the number 1" }]],
    ["another version", "version: 2\n", [{ path: "version", message: "version 2 is not supported; this version of Quelvar reads version 1" }]],
    ["branch not text", "version: 1\ndefaultBranch: 12\n", [{ path: "defaultBranch", message: "must be a branch name" }]],
    ["branch with a blank", 'version: 1\ndefaultBranch: "my branch"\n', [{ path: "defaultBranch", message: 'invalid branch name "my branch"' }]],
    ["bool as text", 'version: 1\npullRequests: "yes"\n', [{ path: "pullRequests", message: "must be true or false" }]],
    ["unknown layout", "version: 1\nlayout: flat\n", [{ path: "layout", message: "must be one of single, monorepo, custom" }]],
    ["collections not a list", "version: 1\ncollections: {a: 1}\n", [{ path: "collections", message: "must be a list" }]],
    ["entry not a mapping", "version: 1\ncollections: [api]\n", [{ path: "collections[0]", message: "must be a mapping with name and path" }]],
    [
      "entry with an unknown key, a missing name and a bool as text",
      'version: 1\ncollections:\n  - {path: a, colour: red, environments: "true"}\n',
      [
        { path: "collections[0].colour", message: entryKnown },
        { path: "collections[0].name", message: "is required: the collection's name" },
        { path: "collections[0].environments", message: "must be true or false" },
      ],
    ],
    ["name too long", `version: 1\ncollections:\n  - {name: ${"n".repeat(201)}, path: a}\n`, [{ path: "collections[0].name", message: "is longer than 200 characters" }]],
    ["path missing", "version: 1\ncollections:\n  - {name: A}\n", [{ path: "collections[0].path", message: 'must be a folder of the repository, or "" for its root' }]],
    ["path a number", "version: 1\ncollections:\n  - {name: A, path: 7}\n", [{ path: "collections[0].path", message: 'must be a folder of the repository, or "" for its root' }]],
    ["path with a backslash", 'version: 1\ncollections:\n  - {name: A, path: "a\\\\b"}\n', [{ path: "collections[0].path", message: "backslashes and NUL are not allowed" }]],
    ["path with NUL", 'version: 1\ncollections:\n  - {name: A, path: "a\\0b"}\n', [{ path: "collections[0].path", message: "backslashes and NUL are not allowed" }]],
    ["path with //", "version: 1\ncollections:\n  - {name: A, path: a//b}\n", [{ path: "collections[0].path", message: "path must be clean (no //, . or ..)" }]],
    ["path with ..", "version: 1\ncollections:\n  - {name: A, path: a/../b}\n", [{ path: "collections[0].path", message: "path must be clean (no //, . or ..)" }]],
    ["path with .git in any case", "version: 1\ncollections:\n  - {name: A, path: x/.GIT/y}\n", [{ path: "collections[0].path", message: ".git is not allowed" }]],
    ["path too long", `version: 1\ncollections:\n  - {name: A, path: ${"p".repeat(513)}}\n`, [{ path: "collections[0].path", message: "base path is too long" }]],
    ["path under .quelvar", "version: 1\ncollections:\n  - {name: A, path: /.quelvar/x/}\n", [{ path: "collections[0].path", message: ".quelvar is kept for this file" }]],
    ["id not a UUID", "version: 1\ncollections:\n  - {name: A, path: a, id: 12}\n", [{ path: "collections[0].id", message: "must be a collection id (a UUID); leave it out when you write the file by hand" }]],
    [
      "two entries with one path, the root written as . and /",
      "version: 1\ncollections:\n  - {name: A, path: .}\n  - {name: B, path: /}\n  - {name: C, path: ' api/ '}\n  - {name: D, path: api}\n",
      [
        { path: "collections[1].path", message: 'the repository root is also the folder of "A"' },
        { path: "collections[2].path", message: 'api and the repository root ("A") are inside each other' },
        { path: "collections[3].path", message: 'api and the repository root ("A") are inside each other' },
      ],
    ],
    [
      "nested paths",
      "version: 1\ncollections:\n  - {name: API, path: api}\n  - {name: Next, path: api/next}\n  - {name: Apis, path: apis}\n",
      [{ path: "collections[1].path", message: 'api/next and api ("API") are inside each other' }],
    ],
    [
      "single layout with two entries",
      "version: 1\nlayout: single\ncollections:\n  - {name: A, path: a}\n  - {name: B, path: b}\n",
      [{ path: "layout", message: "single is one collection in the repository, but collections lists 2" }],
    ],
    ["secrets not a mapping", "version: 1\nsecrets: mask\n", [{ path: "secrets", message: "must be a mapping with policy and allowedVariables" }]],
    [
      "secrets with an unknown key and a policy outside the two",
      "version: 1\nsecrets: {policy: hide, allowed: []}\n",
      [
        { path: "secrets.allowed", message: "unknown key (known keys: policy, allowedVariables)" },
        { path: "secrets.policy", message: "must be mask or refuse" },
      ],
    ],
    ["allowedVariables not a list", "version: 1\nsecrets: {allowedVariables: TOKEN}\n", [{ path: "secrets.allowedVariables", message: "must be a list of environment variable names" }]],
    [
      "allowedVariables items",
      `version: 1\nsecrets:\n  allowedVariables: [ok, "has space", "{{x}}", "", 5, ${"v".repeat(201)}]\n`,
      [1, 2, 3, 4, 5].map((i) => ({ path: `secrets.allowedVariables[${i}]`, message: "must be a variable name without spaces or braces" })),
    ],
    ["review not a mapping", "version: 1\nreview: true\n", [{ path: "review", message: "must be a mapping with summary and status" }]],
    [
      "review with an unknown key and bools as text",
      'version: 1\nreview: {summary: "no", status: 1, colour: red}\n',
      [
        { path: "review.colour", message: "unknown key (known keys: summary, status)" },
        { path: "review.summary", message: "must be true or false" },
        { path: "review.status", message: "must be true or false" },
      ],
    ],
  ];
  it.each(cases)("%s", (_, text, problems) => {
    const config = parseSyncConfig(text);
    expect(config.problems).toEqual(problems);
    expect(config.state).toBe("invalid");
  });

  it("counts the size limit in UTF-8 bytes", () => {
    const fits = `version: 1\n# ${"é".repeat((65_536 - 14) / 2)}\n`;
    expect(new TextEncoder().encode(fits).length).toBe(65_536);
    expect(parseSyncConfig(fits).state).toBe("valid");
    expect(parseSyncConfig(`${fits} `).problems).toEqual([{ path: "", message: "the file is larger than 64 KB" }]);
  });

  it.each([
    ["main", true],
    ["feature/x-1", true],
    ["", false],
    ["b".repeat(256), false],
    ["/lead", false],
    ["trail/", false],
    ["x.lock", false],
    ["a..b", false],
    ["a//b", false],
    ["a@{b", false],
    ...["~", "^", ":", "?", "*", "[", "\\", "\0", "\t"].map((c): [string, boolean] => [`a${c}b`, false]),
  ])("branch name %j valid: %s", (name, valid) => {
    const config = parseSyncConfig(`version: 1\ndefaultBranch: ${JSON.stringify(name)}\n`);
    expect(config.problems).toEqual(valid ? [] : [{ path: "defaultBranch", message: `invalid branch name "${name}"` }]);
  });

  it("lists more than 200 collections or 500 variable names as a problem", () => {
    const entries = Array.from({ length: 201 }, (_, i) => `  - {name: C${i}, path: p${i}}`).join("\n");
    expect(parseSyncConfig(`version: 1\ncollections:\n${entries}\n`).problems).toEqual([
      { path: "collections", message: "lists more than 200 collections" },
    ]);
    const names = Array.from({ length: 501 }, (_, i) => `v${i}`).join(", ");
    expect(parseSyncConfig(`version: 1\nsecrets: {allowedVariables: [${names}]}\n`).problems).toEqual([
      { path: "secrets.allowedVariables", message: "lists more than 500 names" },
    ]);
  });

  it("reads a valid file's settings, leaving out nothing but duplicates", () => {
    const text = [
      "version: 1",
      "defaultBranch: main",
      "pullRequests: true",
      "layout: monorepo",
      "collections:",
      `  - {name: API, path: /collections/api/, id: ${uuid}, environments: true}`,
      "  - {name: Web, path: collections/web}",
      "  - {name: 2024, path: archive/2024}",
      "secrets:",
      "  policy: refuse",
      "  allowedVariables: [HOST, PORT, HOST]",
      "review: {summary: false, status: true}",
      "",
    ].join("\n");
    expect(parseSyncConfig(text)).toEqual({
      state: "valid",
      problems: [],
      settings: {
        version: 1,
        defaultBranch: "main",
        pullRequests: true,
        layout: "monorepo",
        collections: [
          { name: "API", path: "collections/api", id: uuid.toLowerCase(), environments: true },
          { name: "Web", path: "collections/web", environments: false },
          { name: "2024", path: "archive/2024", environments: false },
        ],
        secretsPolicy: "refuse",
        allowedVariables: ["HOST", "PORT"],
        reviewSummary: false,
        reviewStatus: true,
      },
    });
  });

  it("gives the defaults for a missing file and for null allowed variables", () => {
    expect(parseSyncConfig(null)).toMatchObject({ state: "missing", problems: [], settings: { secretsPolicy: "mask", reviewSummary: true } });
    expect(parseSyncConfig("version: 1\nsecrets:\n  allowedVariables:\n")).toMatchObject({ state: "valid", settings: { allowedVariables: [] } });
  });

  it("leaves an entry with a problem out of the list and does not compare others against it", () => {
    const config = parseSyncConfig("version: 1\ncollections:\n  - {name: Bad, path: a, id: nope}\n  - {name: Good, path: a}\n");
    expect(config.problems.map((p) => p.path)).toEqual(["collections[0].id"]);
    expect(config.settings.collections).toEqual([{ name: "Good", path: "a", environments: false }]);
  });

  it("reads a __proto__ key as an unknown key", () => {
    expect(parseSyncConfig("version: 1\n__proto__: {version: 2}\n").problems).toEqual([{ path: "__proto__", message: known }]);
  });
});

describe("layouts", () => {
  it.each([
    ["single", "My API", "ignored", ""],
    ["monorepo", "My Café API", "ignored", "collections/my-cafe-api"],
    ["monorepo", "Пример", "", "collections/collection"],
    ["custom", "x", "  /apis/payments/  ", "apis/payments"],
  ] as const)("%s of %j typed %j is %j", (layout, name, typed, expected) => {
    expect(layoutPath(layout, name, typed)).toBe(expected);
  });

  it("offers the three layouts with their labels and hints", () => {
    expect(syncLayoutChoices).toEqual([
      { value: "single", label: "One collection per repository", hint: "The collection is the repository root." },
      { value: "monorepo", label: "Folder per collection", hint: "Every collection gets its own folder under collections/." },
      { value: "custom", label: "Custom path", hint: "Any folder of the repository." },
    ]);
  });
});

describe("upsertSyncConfigEntry", () => {
  const team = "# team note\nversion: 1\ncollections:\n  - name: Other\n    path: other\n";

  it("appends only the new entry and then leaves the file byte for byte", () => {
    const entry = { name: "Demo", path: "collections/demo", id: uuid, environments: true };
    const first = upsertSyncConfigEntry(team, entry);
    expect(first).toEqual({
      changed: true,
      text: `${team}  - name: Demo\n    path: collections/demo\n    id: ${uuid.toLowerCase()}\n    environments: true\n`,
    });
    const second = upsertSyncConfigEntry(first.text, entry);
    expect(second).toEqual({ changed: false, text: first.text });
    expect(parseSyncConfig(first.text).state).toBe("valid");
  });

  it("writes a new file with its two comment lines", () => {
    for (const absent of [null, "", "  \n"]) {
      expect(upsertSyncConfigEntry(absent, { name: "Demo", path: "", environments: false })).toEqual({
        changed: true,
        text: [
          "# Quelvar sync settings of this folder (docs: git-sync/repo-config.md).",
          "# Collections are synced with the folders listed here. Written by Quelvar; safe to edit by hand.",
          "version: 1",
          "layout: single",
          "collections:",
          "  - name: Demo",
          '    path: ""',
          "",
        ].join("\n"),
      });
    }
    const nested = upsertSyncConfigEntry(null, { name: "A", path: "collections/a", id: "not-a-uuid", environments: false });
    expect(nested.text).toContain("layout: monorepo\ncollections:\n  - name: A\n    path: collections/a\n");
    expect(nested.text).not.toContain("not-a-uuid");
  });

  const handWritten = [
    "# Sync settings, kept by the platform team.",
    "version: 1 # always 1",
    "",
    "layout: custom",
    "collections:",
    "  # the payments API",
    "  - name: Payments",
    "    path: apis/payments # moved in May",
    `    id: ${uuid.toLowerCase()}`,
    "",
    "  - name: Web",
    "    path: /web/",
    "",
    "review:",
    "  summary: false",
    "",
  ].join("\n");

  it("replaces by id, keeping comments, blank lines and key order", () => {
    const result = upsertSyncConfigEntry(handWritten, { name: "Payments v2", path: "apis/pay", id: uuid, environments: true });
    expect(result.changed).toBe(true);
    expect(result.text).toBe(
      handWritten
        .replace("  - name: Payments\n", "  - name: Payments v2\n")
        .replace("path: apis/payments # moved in May", "path: apis/pay # moved in May")
        .replace(`    id: ${uuid.toLowerCase()}\n`, `    id: ${uuid.toLowerCase()}\n    environments: true\n`),
    );
  });

  it("replaces by path trimmed of slashes, or leaves an entry that is already the same", () => {
    const renamed = upsertSyncConfigEntry(handWritten, { name: "Website", path: "web", environments: false });
    expect(renamed.text).toBe(handWritten.replace("  - name: Web\n    path: /web/\n", "  - name: Website\n    path: web\n"));
    expect(upsertSyncConfigEntry(handWritten, { name: "Web", path: "web", environments: false })).toEqual({ changed: false, text: handWritten });
    // The text "true" is not the flag.
    const quoted = 'version: 1\ncollections:\n  - {name: A, path: a, environments: "true"}\n';
    expect(upsertSyncConfigEntry(quoted, { name: "A", path: "a", environments: true }).changed).toBe(true);
  });

  it("keeps a list written flush with its key in that form", () => {
    const flush = "version: 1\ncollections:\n- name: Other\n  path: other\n";
    expect(upsertSyncConfigEntry(flush, { name: "New", path: "new", environments: false }).text).toBe(`${flush}- name: New\n  path: new\n`);
  });

  it("adds a missing collections list", () => {
    expect(upsertSyncConfigEntry("# mine\nversion: 1\n", { name: "A", path: "a", environments: false }).text).toBe(
      "# mine\nversion: 1\ncollections:\n  - name: A\n    path: a\n",
    );
  });

  it.each([
    ["broken YAML", "version: [1\n", ".quelvar/sync.yaml cannot be read; fix or remove it first."],
    ["a list at the top", "- a\n", ".quelvar/sync.yaml cannot be read; fix or remove it first."],
    ["only comments", "# nothing yet\n", ".quelvar/sync.yaml cannot be read; fix or remove it first."],
    ["collections not a list", "version: 1\ncollections: {a: 1}\n", ".quelvar/sync.yaml: collections must be a list."],
  ])("refuses %s", (_, text, message) => {
    expect(() => upsertSyncConfigEntry(text, { name: "A", path: "a", environments: false })).toThrow(message);
  });
});
