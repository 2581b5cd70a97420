// The pure rules of environments: secret names, the grouped and searched list, completion's
// opening, range and ranking, the popover's placement at the window's edges, the panel's sources
// and values, the write-back plan and the group key pool's upkeep on removal.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { EnvironmentGroupSchema, EnvironmentSchema, EnvironmentVariableSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { readScopeSettings, type ScopeLink } from "../../requests/model";
import { applyCompletion, completionAt, completionNames } from "./completion";
import { groupedEnvironments, groupOf, searchEnvironments } from "./model";
import { keepsKey, keyList } from "./operations";
import { popoverPlacement } from "./placement";
import { isSecretName } from "./secrets";
import { namesSetByScripts, requestReferences, shownText, usageRows, type UsageLayers } from "./usage";
import { settingsWithVariables, writeBackPlan } from "./writeBack";

const env = (id: string, name: string, groupId: string, vars: Record<string, string> = {}) =>
  create(EnvironmentSchema, { id, name, groupId, variables: Object.entries(vars).map(([key, value]) => create(EnvironmentVariableSchema, { environmentId: id, key, value })) });
const group = (id: string, name: string, keys: string[] = []) => create(EnvironmentGroupSchema, { id, name, variableKeys: keys });

describe("secret names", () => {
  it.each([
    ["token", true], ["accessToken", true], ["CLIENT_SECRET", true], ["clientSecret", true], ["password", true], ["db_passwd", true],
    ["pwd", true], ["api key", false], ["apiKey", true], ["api-key", true], ["api_key", true], ["x-apikey", true], ["accessKey", true],
    ["access_key_id", true], ["private-key", true], ["privateKey", true], ["credentials", true], ["sessionId", true],
    ["hostName", false], ["baseUrl", false], ["tenantId", false], ["keyboard", false], ["private", false],
  ])("%s → %s", (name, secret) => expect(isSecretName(name)).toBe(secret));
});

describe("the environment list", () => {
  const groups = [group("g2", "Payments"), group("g1", "Auth")];
  const environments = [env("e1", "staging", "g2"), env("e2", "dev", "g2"), env("e3", "local", ""), env("e4", "prod", "g1"), env("e5", "lost", "gone")];

  it("groups by group, sorted by name, with Ungrouped and an unloaded group as Default", () => {
    const sections = groupedEnvironments(groups, environments);
    expect(sections.map((s) => [s.name, s.environments.map((e) => e.name)])).toEqual([
      ["Auth", ["prod"]],
      ["Default", ["lost"]],
      ["Payments", ["dev", "staging"]],
      ["Ungrouped", ["local"]],
    ]);
    expect(groupOf(groups, "gone")).toMatchObject({ name: "Default", variableKeys: [] });
  });

  it("searches by environment name and group name together", () => {
    const sections = groupedEnvironments(groups, environments);
    expect(searchEnvironments(sections, "payments").flatMap((s) => s.environments.map((e) => e.name))).toEqual(["dev", "staging"]);
    expect(searchEnvironments(sections, "STAG").flatMap((s) => s.environments.map((e) => e.name))).toEqual(["staging"]);
    expect(searchEnvironments(sections, "prod auth").flatMap((s) => s.environments.map((e) => e.name))).toEqual(["prod"]);
    expect(searchEnvironments(sections, "nothing")).toEqual([]);
  });

  it("splits a key pool at line breaks and commas, trimmed, blanks dropped, each once", () => {
    expect(keyList(" host,tenantId\n\napiKey , host\r\n,")).toEqual(["host", "tenantId", "apiKey"]);
  });
});

describe("completion", () => {
  it.each([
    // text with | as the caret, expected [form, query, replaced text] or null
    ["{{ba|", ["braces", "ba", "{{ba"]],
    ["{{|", ["braces", "", "{{"]],
    ["x {{ba|se}} y", ["braces", "ba", "{{base}}"]],
    ["{{ba|}}", ["braces", "ba", "{{ba}}"]],
    ["{{base}}|", null],
    ["{{base}} and {{ho|", ["braces", "ho", "{{ho"]],
    ["{{a b|", null],
    ["{{ba| later {{x}}", ["braces", "ba", "{{ba"]],
    ["$ho|", ["dollar", "ho", "$ho"]],
    ["a/$ho|", ["dollar", "ho", "$ho"]],
    ["?q=$ho|", ["dollar", "ho", "$ho"]],
    ["x $rand.om-1|", ["dollar", "rand.om-1", "$rand.om-1"]],
    ["a$ho|", null],
    ["$1x|", null],
    ["$|", null],
    ["plain|", null],
  ])("%s", (marked, expected) => {
    const caret = marked.indexOf("|");
    const text = marked.replace("|", "");
    const found = completionAt(text, caret);
    if (expected === null) return expect(found).toBeNull();
    const [form, query, replaced] = expected;
    expect(found).not.toBeNull();
    expect([found!.form, found!.query, text.slice(found!.from, found!.to)]).toEqual([form, query, replaced]);
  });

  it("ranks names starting with the query first, then those holding it, alphabetically, at most 8", () => {
    const names = ["zbase", "baseUrl", "database", "base", "Basement", "host", "baseUrl", "abase", "b1", "b2"];
    expect(completionNames(names, "ba")).toEqual(["base", "Basement", "baseUrl", "abase", "database", "zbase"]);
    expect(completionNames(Array.from({ length: 20 }, (_, i) => `v${String(i).padStart(2, "0")}`), "v")).toHaveLength(8);
    expect(completionNames(["$randomInt", "$guid"], "RAND")).toEqual(["$randomInt"]);
  });

  it("puts the reference in the range and the caret after it", () => {
    const text = "GET {{ba}}/x";
    const found = completionAt(text, 8)!;
    expect(applyCompletion(text, found, "baseUrl")).toEqual({ text: "GET {{baseUrl}}/x", caret: 15 });
    const dollar = completionAt("a=$ho", 5)!;
    expect(applyCompletion("a=$ho", dollar, "host")).toEqual({ text: "a={{host}}", caret: 10 });
  });
});

describe("popover placement", () => {
  const size = { width: 1280, height: 800 };
  it.each([
    ["middle: centred, below", { x: 640, y: 300 }, size, { left: 460, top: 314, width: 360, minHeight: 240 }],
    ["left edge: kept 16 inside", { x: 5, y: 300 }, size, { left: 16, top: 314 }],
    ["right edge: kept 16 inside", { x: 1275, y: 300 }, size, { left: 1280 - 16 - 360 }],
    ["top edge: below the click", { x: 640, y: 2 }, size, { top: 16 }],
    ["bottom edge: above the click", { x: 640, y: 790 }, size, { bottom: 800 - 776 }],
    ["narrow window: the window less 32", { x: 150, y: 100 }, { width: 300, height: 400 }, { left: 16, width: 268, minHeight: 180 }],
    ["tall window: at most 260 high", { x: 100, y: 100 }, { width: 1000, height: 2000 }, { minHeight: 260 }],
  ])("%s", (_, click, windowSize, expected) => {
    expect(popoverPlacement(click, windowSize)).toMatchObject(expected);
  });

  it("stays below when the room above is not larger", () => {
    const placed = popoverPlacement({ x: 100, y: 200 }, { width: 800, height: 400 });
    expect(placed.top).toBeDefined();
    expect(placed.bottom).toBeUndefined();
  });
});

describe("the request variables panel", () => {
  const layers: UsageLayers = {
    globals: { g: "from script", shared: "global" },
    inherited: { host: "collection", shared: "inherited" },
    environment: { token: "t0ps3cret", shared: "env", empty: "" },
    local: { fromFile: "file-value" },
    secretKeys: new Set(["token"]),
    scriptSet: ["later", "g"],
  };
  it("gives every reference and script-set name its source, value and hint", () => {
    const rows = usageRows(["host", "token", "shared", "empty", "fromFile", "$guid", "nope", "g"], layers);
    expect(rows.map((r) => [r.name, r.label, r.shown])).toEqual([
      ["host", "Inherited", "collection"],
      ["token", "Defined", "••••••"],
      ["shared", "Defined", "env"],
      ["empty", "Defined", '""'],
      ["fromFile", "Local .env", "••••••"],
      ["$guid", "Built-in", "Generated at runtime"],
      ["nope", "Missing", "No value"],
      ["g", "Global", "from script"],
      ["later", "Global", "Set when script runs"],
    ]);
  });

  it("cuts values over 72 characters", () => {
    expect(shownText("x".repeat(72), false)).toBe("x".repeat(72));
    expect(shownText("x".repeat(73), false)).toBe(`${"x".repeat(72)}...`);
  });

  it("finds references in the URL, body and settings (headers, auth, scripts), and names scripts set", () => {
    const settingsJson = JSON.stringify({ http: { headers: [{ key: "X", value: "{{h}}" }], scripts: { preRequest: 'pm.environment.set("fromScript", 1); x = "{{s}}"' } } });
    expect(requestReferences({ url: "{{base}}/a/{{ id }}", body: '{"a":"{{b}}","c":"{{base}}"}', settingsJson })).toEqual(["base", "id", "b", "h", "s"]);
    expect(namesSetByScripts("pm.environment.set('a', 1); pm.variables.set(\"b\", 2); pm.globals.set(`c`, 3); obj.set(x)")).toEqual(["a", "b", "c"]);
  });
});

describe("writing back what scripts changed", () => {
  const link = (kind: "collection" | "folder", id: string, vars: Record<string, string>): ScopeLink => ({ kind, id, name: id, settings: readScopeSettings(JSON.stringify({ variables: vars })) });
  const chain = [link("collection", "c", { host: "c", tier: "c", same: "x" }), link("folder", "f1", { host: "f1", region: "f1" }), link("folder", "f2", { region: "f2" })];

  it("goes to the deepest scope that defines each name, one write per scope, collection first", () => {
    const plan = writeBackPlan(chain, { host: "H", region: "R", tier: "T", unknown: "U", same: "x" });
    expect(plan.map((w) => [w.scope.id, w.changed, { ...w.variables }])).toEqual([
      ["c", ["tier"], { host: "c", tier: "T", same: "x" }],
      ["f1", ["host"], { host: "H", region: "f1" }],
      ["f2", ["region"], { region: "R" }],
    ]);
  });

  it("leaves names the environment or the local file define", () => {
    expect(writeBackPlan(chain, { host: "H" }, new Set(["host"]))).toEqual([]);
  });

  it("replaces only the variables of the stored settings", () => {
    const stored = JSON.stringify({ auth: { mode: "Bearer token" }, custom: [1], variables: { a: "1" } });
    expect(JSON.parse(settingsWithVariables(stored, { a: "2", b: "3" }))).toEqual({ auth: { mode: "Bearer token" }, custom: [1], variables: { a: "2", b: "3" } });
    expect(JSON.parse(settingsWithVariables("not json", { a: "1" }))).toEqual({ variables: { a: "1" } });
  });
});

describe("the group key pool on removal", () => {
  const environments = [env("e1", "staging", "g", { host: "a", only: "x" }), env("e2", "prod", "g", { host: "b" }), env("e3", "other", "h", { only: "y" })];
  it.each([
    ["another environment of the group defines it", "host", false, true],
    ["only an environment of another group defines it", "only", false, false],
    ["the open request uses it", "only", true, true],
  ])("%s", (_, key, used, kept) => expect(keepsKey(key, environments[0], environments, used)).toBe(kept));
});
