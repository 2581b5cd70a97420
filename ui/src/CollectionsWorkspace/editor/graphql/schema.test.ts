// @vitest-environment node
// GraphQL schema tools against the GraphQL peer and the recording peer: what introspection sends,
// what it stores, each failure text, the schema file from a URL, and the summaries.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { defaultRequestSettings, defaultScopeSettings, newDraft, writeRequestSettings, type RequestSettings, type ScopeLink } from "../../../requests/model";
import { introspectionCounts } from "../../../../../tests/peers/graphql_peer.mjs";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../../test/peers";
import { introspect, introspectionQuery, schemaFromUrl, schemaSummary } from "./schema";

interface Entry {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: string;
}

let peer: ScriptedPeer<Entry>;
let recording: ScriptedPeer<Entry>;
beforeAll(async () => {
  [peer, recording] = await Promise.all([startScriptedPeer<Entry>("graphql_peer.mjs"), startScriptedPeer<Entry>("request_peer.mjs")]);
});
afterAll(async () => {
  await Promise.all([peer?.stop(), recording?.stop()]);
});
beforeEach(async () => {
  await fetch(`${peer.url}/__reset`, { method: "POST" });
});

function request(url: string, change: (s: RequestSettings) => void = () => {}) {
  const settings = defaultRequestSettings();
  settings.http.headers = [];
  change(settings);
  return { draft: { ...newDraft("GraphQL"), url, settingsJson: writeRequestSettings(settings) }, settings };
}

async function run(url: string, change?: (s: RequestSettings) => void, chain: ScopeLink[] = [], vars: Record<string, string> = {}) {
  const { draft, settings } = request(url, change);
  return introspect(draft, settings, chain, vars, nodeSender);
}


describe("introspection", () => {
  it("posts the query with the two headers and stores the whole answer as two-space JSON", async () => {
    const stored = await run("{{base}}/graphql", undefined, [], { base: peer.url });
    const [sent] = await peer.log();
    expect([sent.method, sent.path, sent.headers["content-type"], sent.headers.accept]).toEqual([
      "POST",
      "/graphql",
      "application/json; charset=utf-8",
      "application/graphql-response+json, application/json;q=0.9",
    ]);
    expect(JSON.parse(sent.body)).toEqual({ query: introspectionQuery });
    expect(introspectionQuery.startsWith("query QuelvarIntrospection {")).toBe(true);
    expect(stored).toBe(JSON.stringify(JSON.parse(stored), null, 2));
    const { types, directives } = introspectionCounts();
    expect(schemaSummary(stored)).toBe(`${types} types · ${directives} directives`);
  });

  it("keeps the request's own Accept and Content-Type, sends its enabled headers resolved and its authorization", async () => {
    await run(`${peer.url}/graphql`, (s) => {
      s.http.headers = [
        { id: "1", key: "accept", value: "application/json", description: "", enabled: true },
        { id: "2", key: "X-Tenant", value: "{{tenant}}", description: "", enabled: true },
        { id: "3", key: "X-Off", value: "1", description: "", enabled: false },
        { id: "4", key: "Content-Type", value: "application/json", description: "", enabled: true },
      ];
      s.http.authMode = "Bearer token";
      s.http.auth.bearerToken = "{{token}}";
    }, [], { tenant: "acme", token: "t0k" });
    const [sent] = await peer.log();
    expect([sent.headers.accept, sent.headers["content-type"], sent.headers["x-tenant"], sent.headers["x-off"], sent.headers.authorization]).toEqual([
      "application/json",
      "application/json",
      "acme",
      undefined,
      "Bearer t0k",
    ]);
  });

  it("takes the authorization a folder gives when the request inherits", async () => {
    const folder: ScopeLink = { kind: "folder", id: "f", name: "F", settings: { ...defaultScopeSettings(), auth: { ...defaultScopeSettings().auth, mode: "Basic auth", basicUsername: "u", basicPassword: "p" } } };
    await run(`${peer.url}/graphql`, undefined, [folder]);
    const [sent] = await peer.log();
    expect(sent.headers.authorization).toBe(`Basic ${btoa("u:p")}`);
  });

  it.each<[string, string, string | RegExp]>([
    ["an empty URL", "  ", "GraphQL endpoint URL is required before introspection."],
    ["an unresolved variable only", "{{nothing}}", "GraphQL introspection requires an http or https endpoint."],
    ["another scheme", "ftp://h/graphql", "GraphQL introspection requires an http or https endpoint."],
    ["a reply without data.__schema", "RECORDING/anything", "Introspection response does not include data.__schema."],
    ["an errors list", "PEER/errors", "Introspection is disabled; Sign in first"],
    ["a status outside 2xx", "PEER/missing", /^404 Not Found: \{"error":"not found"\}$/],
  ])("fails for %s", async (_what, url, message) => {
    const target = url.replace("RECORDING", recording.url).replace("PEER", peer.url);
    const failure = run(target).then(
      () => "no failure",
      (error: Error) => error.message,
    );
    if (typeof message === "string") expect(await failure).toBe(message);
    else expect(await failure).toMatch(message);
  });

  it("cuts a failing body to 300 characters", async () => {
    const sender = async () => ({ statusCode: 500, status: "500 Internal Server Error", body: new TextEncoder().encode("x".repeat(400)), headers: [], durationMs: 1, truncated: false, sentVia: "local" as const });
    const { draft, settings } = request("http://h/graphql");
    await expect(introspect(draft, settings, [], {}, sender)).rejects.toThrow(`500 Internal Server Error: ${"x".repeat(300)}`);
  });
});

describe("schema from a URL", () => {
  it("gets the file with its Accept header and keeps the text", async () => {
    const text = await schemaFromUrl("{{base}}/schema.graphql", { base: peer.url }, nodeSender);
    const [sent] = await peer.log();
    expect([sent.method, sent.headers.accept]).toEqual(["GET", "application/graphql, text/plain, application/json, */*"]);
    expect(text).toContain("type User {");
    expect(schemaSummary(text)).toBe("5 SDL definitions");
  });

  it.each([
    ["", "GraphQL schema URL is required."],
    ["file:///etc/passwd", "GraphQL schema URL must use http or https."],
    ["ws://h/schema", "GraphQL schema URL must use http or https."],
  ])("refuses %j", async (url, message) => {
    await expect(schemaFromUrl(url, {}, nodeSender)).rejects.toThrow(message);
  });
});

describe("summaries", () => {
  it.each([
    ["", "No schema saved"],
    ['{"data":{"__schema":{"types":[{},{}],"directives":[{}]}}}', "2 types · 1 directive"],
    ['{"__schema":{"types":[{}],"directives":[]}}', "1 type · 0 directives"],
    ["scalar Date\ntype Query { a: Int }\n  enum E { A }\nextend type Query { b: Int }", "3 SDL definitions"],
    ["union U = A | B", "1 SDL definition"],
    ["# nothing here", "Saved GraphQL schema"],
    ['{"other":1}', "Saved GraphQL schema"],
  ])("%j", (definition, summary) => {
    expect(schemaSummary(definition)).toBe(summary);
  });
});
