// Postman collections made with Postman's own SDK (v2.1) and a hand-written v2.0 file, and Postman
// environments: folders, URLs, bodies, auth, scripts, examples and every warning with its text.
import postman from "postman-collection";
import { describe, expect, it } from "vitest";
import { readScopeSettings } from "../../requests/model";
import { importFile } from "./pipeline";
import type { CollectionImport, EnvironmentImport } from "./records";
import { failureOf, headerLines, importCollection, importTime, requestNamed, scopeOf, settingsOf } from "./testing";

type Definition = object;

/** A collection as Postman's SDK writes it. */
function sdkCollection(definition: Definition): Record<string, unknown> {
  return new postman.Collection({ info: { name: "SDK collection" }, ...definition }).toJSON();
}

function importJson(value: unknown, fileName = "c.postman_collection.json"): CollectionImport {
  return importCollection(JSON.stringify(value), fileName);
}

/** One request item in a collection, imported; returns the result and that request. */
function importRequest(request: object, extra: object = {}) {
  const result = importJson(sdkCollection({ item: [{ name: "Call", request, ...extra }] }));
  return { result, request: requestNamed(result, "Call") };
}

describe("the SDK collection of the acceptance check", () => {
  const collection = sdkCollection({
    item: [
      {
        name: "Auth",
        item: [
          {
            name: "Login",
            request: {
              url: "https://api.example.com/login",
              method: "POST",
              auth: { type: "oauth2", oauth2: [{ key: "grant_type", value: "client_credentials" }] },
            },
          },
          {
            name: "Upload",
            request: {
              url: "https://api.example.com/upload",
              method: "POST",
              body: { mode: "formdata", formdata: [{ key: "doc", type: "file", src: "docs/a.pdf" }] },
            },
          },
        ],
      },
    ],
  });

  it("imports the folder, both requests and the two warnings", () => {
    const result = importJson(collection);
    expect(result.format).toBe("postman");
    expect(result.payload.folders.map((f) => [f.id, f.name, f.parentId, f.sortOrder])).toEqual([["pm-folder-1", "Auth", "", 0]]);
    expect(result.payload.requests.map((r) => [r.name, r.folderId, r.sortOrder])).toEqual([
      ["Login", "pm-folder-1", 0],
      ["Upload", "pm-folder-1", 1],
    ]);
    expect(result.warnings).toEqual([
      '"Login": OAuth 2.0 has no saved access token; set one in Authorization.',
      '"Upload": form field "doc" is a file (docs/a.pdf); choose it again in Body.',
    ]);
    const upload = requestNamed(result, "Upload");
    expect(upload.body).toBe("doc=@docs/a.pdf");
    expect(settingsOf(upload).http.bodyMode).toBe("form-data");
    expect(settingsOf(requestNamed(result, "Login")).http.authMode).toBe("OAuth 2.0");
  });

  it("gives the same result when wrapped as {collection: …}", () => {
    expect(importJson({ collection })).toEqual(importJson(collection));
  });
});

describe("URLs", () => {
  it.each([
    ["raw text wins over the parts", { raw: "{{base}}/a?x=1", host: ["ignored"], path: ["b"] }, "{{base}}/a?x=1"],
    [
      "built from parts, enabled query pairs only",
      { protocol: "https", host: ["api", "example", "com"], port: "8443", path: ["v1", "users"], query: [{ key: "a", value: "1" }, { key: "off", value: "2", disabled: true }, { key: "flag", value: null }] },
      "https://api.example.com:8443/v1/users?a=1&flag",
    ],
    [
      "path variables by value, else as variables",
      { raw: "http://h:8080/users/:id/items/:item", variable: [{ key: "id", value: "42" }, { key: "item" }] },
      "http://h:8080/users/42/items/{{item}}",
    ],
    ["path variables in parts", { host: ["h"], path: ["users", ":id"], variable: [{ key: "id", value: "7" }] }, "h/users/7"],
  ])("%s", (_, url, expected) => {
    const collection = { info: { name: "U", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" }, item: [{ name: "Call", request: { method: "get", url } }] };
    const request = requestNamed(importJson(collection), "Call");
    expect(request.url).toBe(expected);
    expect(request.method).toBe("GET");
  });

  it("keeps every query pair as a param row, disabled ones disabled", () => {
    const { request } = importRequest({ url: "https://h/p?a=1&b=2", method: "GET" });
    expect(settingsOf(request).http.params.map((row) => [row.key, row.value, row.enabled])).toEqual([
      ["a", "1", true],
      ["b", "2", true],
    ]);
  });

  it("reads a request given as text as a GET of that URL", () => {
    const collection = { info: { _postman_id: "x", name: "T" }, item: [{ name: "Text", request: "https://h/text" }] };
    const request = requestNamed(importJson(collection), "Text");
    expect([request.method, request.url]).toEqual(["GET", "https://h/text"]);
  });
});

describe("bodies", () => {
  it.each([
    ["raw JSON by language", { mode: "raw", raw: "[1]", options: { raw: { language: "json" } } }, "raw", "JSON", "[1]"],
    ["raw XML by language", { mode: "raw", raw: "<a/>", options: { raw: { language: "xml" } } }, "raw", "XML", "<a/>"],
    ["raw HTML by language", { mode: "raw", raw: "<p>", options: { raw: { language: "html" } } }, "raw", "HTML", "<p>"],
    ["raw without a language that opens like JSON", { mode: "raw", raw: ' {"a":1}' }, "raw", "JSON", ' {"a":1}'],
    ["raw without a language", { mode: "raw", raw: "plain" }, "raw", "Text", "plain"],
    ["raw in another language", { mode: "raw", raw: "{x}", options: { raw: { language: "javascript" } } }, "raw", "Text", "{x}"],
    ["empty raw", { mode: "raw", raw: "" }, "none", "JSON", ""],
    ["urlencoded", { mode: "urlencoded", urlencoded: [{ key: "a", value: "1" }, { key: "b", value: "x y" }] }, "x-www-form-urlencoded", "JSON", "a=1\nb=x y"],
    ["a disabled body", { mode: "raw", raw: "kept out", disabled: true }, "none", "JSON", ""],
  ])("%s", (_, body, mode, format, text) => {
    const { request, result } = importRequest({ url: "https://h/b", method: "POST", body });
    const settings = settingsOf(request);
    expect(settings.http.bodyMode).toBe(mode);
    expect(settings.http.rawFormat).toBe(format);
    expect(request.body).toBe(text);
    expect(request.protocol).toBe("REQUEST_PROTOCOL_HTTP");
    expect(result.warnings).toEqual([]);
  });

  it.each([
    ["a file body", { mode: "file", file: { src: "data/body.bin" } }, '"Call": the body is a file (data/body.bin); paste its content into Body.'],
    ["a file body without a file", { mode: "file", file: {} }, '"Call": the body is a file (no file); paste its content into Body.'],
    ["a form file without a file", { mode: "formdata", formdata: [{ key: "f", type: "file" }] }, '"Call": form field "f" is a file (no file); choose it again in Body.'],
    ["a disabled form field", { mode: "formdata", formdata: [{ key: "off", value: "1", disabled: true }] }, '"Call": the disabled form field "off" was left out; a body line cannot be disabled.'],
    ["another mode", { mode: "binaryish", binaryish: {} }, '"Call": "binaryish" bodies are not supported.'],
  ])("warns about %s", (_, body, warning) => {
    const collection = { info: { _postman_id: "x", name: "B" }, item: [{ name: "Call", request: { url: "https://h/b", method: "POST", body } }] };
    expect(importJson(collection).warnings).toEqual([warning]);
  });

  it("turns a GraphQL body into a GraphQL request, GET into POST", () => {
    const { request } = importRequest({
      url: "https://h/graphql",
      method: "GET",
      body: { mode: "graphql", graphql: { query: "{ me { id } }", variables: '{"a":1}' } },
    });
    expect([request.protocol, request.method, request.body]).toEqual(["REQUEST_PROTOCOL_GRAPHQL", "POST", "{ me { id } }"]);
    expect(settingsOf(request).graphql.variablesJson).toBe('{"a":1}');
  });

  it("replaces the default header list with the request's own rows", () => {
    const { request } = importRequest({
      url: "https://h/h",
      method: "POST",
      header: [
        { key: "Accept", value: "text/plain", description: "what we read" },
        { key: "X-Off", value: "1", disabled: true },
      ],
      body: { mode: "raw", raw: "{}" },
    });
    expect(headerLines(request)).toEqual(["Accept: text/plain", "// X-Off: 1"]);
    expect(settingsOf(request).http.headers[0].description).toBe("what we read");
  });
});

describe("auth", () => {
  it.each([
    ["noauth", { type: "noauth" }, "No auth", {}],
    ["bearer", { type: "bearer", bearer: [{ key: "token", value: "abc" }] }, "Bearer token", { bearerToken: "abc" }],
    ["jwt", { type: "jwt", jwt: [{ key: "token", value: "j.w.t" }] }, "JWT Bearer", { bearerToken: "j.w.t" }],
    ["basic", { type: "basic", basic: [{ key: "username", value: "u" }, { key: "password", value: "p" }] }, "Basic auth", { basicUsername: "u", basicPassword: "p" }],
    [
      "apikey in the query",
      { type: "apikey", apikey: [{ key: "key", value: "X-Key" }, { key: "value", value: "k1" }, { key: "in", value: "query" }] },
      "API key",
      { apiKeyName: "X-Key", apiKeyValue: "k1", apiKeyPlacement: "query" },
    ],
    ["apikey in a header", { type: "apikey", apikey: [{ key: "key", value: "X-Key" }] }, "API key", { apiKeyName: "X-Key", apiKeyPlacement: "header" }],
    [
      "awsv4 with the default region",
      { type: "awsv4", awsv4: [{ key: "accessKey", value: "AK" }, { key: "secretKey", value: "SK" }, { key: "service", value: "s3" }] },
      "AWS signature",
      { awsAccessKeyId: "AK", awsSecretAccessKey: "SK", awsRegion: "us-east-1", awsService: "s3" },
    ],
    ["oauth2 with a saved token", { type: "oauth2", oauth2: [{ key: "accessToken", value: "tok" }] }, "OAuth 2.0", { bearerToken: "tok" }],
  ])("%s", (_, auth, mode, fields) => {
    const { request, result } = importRequest({ url: "https://h/a", method: "GET", auth });
    const settings = settingsOf(request);
    expect(settings.http.authMode).toBe(mode);
    expect(settings.http.auth).toMatchObject(fields);
    expect(result.warnings).toEqual([]);
  });

  it("leaves an unsupported type as Inherit auth with a warning", () => {
    const { request, result } = importRequest({ url: "https://h/a", method: "GET", auth: { type: "hawk", hawk: [] } });
    expect(settingsOf(request).http.authMode).toBe("Inherit auth");
    expect(result.warnings).toEqual(['"Call": "hawk" auth is not supported; it was left as Inherit auth.']);
  });

  it("reads the collection's and folders' auth, named by their items in warnings", () => {
    const result = importJson({
      info: { _postman_id: "x", name: "Scoped" },
      auth: { type: "bearer", bearer: [{ key: "token", value: "top" }] },
      item: [{ name: "Outer", item: [{ name: "Inner", auth: { type: "digest" }, item: [] }], auth: { type: "edgegrid" } }],
    });
    expect(scopeOf(result.payload.collection.settingsJson).auth).toMatchObject({ mode: "Bearer token", bearerToken: "top" });
    expect(result.warnings).toEqual([
      'Folder "Outer": "edgegrid" auth is not supported; it was left as Inherit auth.',
      'Folder "Outer / Inner": "digest" auth is not supported; it was left as Inherit auth.',
    ]);
    expect(result.payload.folders.map((f) => [f.id, f.name, f.parentId])).toEqual([
      ["pm-folder-1", "Outer", ""],
      ["pm-folder-2", "Inner", "pm-folder-1"],
    ]);
  });
});

describe("scripts, options, examples and variables", () => {
  it("joins enabled pre-request and test scripts and counts them", () => {
    const { request, result } = importRequest(
      { url: "https://h/s", method: "GET" },
      {
        event: [
          { listen: "prerequest", script: { exec: ["const a = 1;", "pm.variables.set('a', a);"] } },
          { listen: "prerequest", script: { exec: ["// second"] } },
          { listen: "test", script: { exec: ["pm.test('ok', () => {});"] } },
          { listen: "test", disabled: true, script: { exec: ["never"] } },
        ],
      },
    );
    const scripts = settingsOf(request).http.scripts;
    expect(scripts.preRequest).toBe("const a = 1;\npm.variables.set('a', a);\n// second");
    expect(scripts.postResponse).toBe("pm.test('ok', () => {});");
    expect(result.scriptCount).toBe(2);
  });

  it("uses collection scripts for both the HTTP and the GraphQL pair, and warns about other events", () => {
    const result = importJson({
      info: { _postman_id: "x", name: "S" },
      event: [{ listen: "prerequest", script: { exec: ["pre()"] } }, { listen: "test", script: { exec: "test()" } }],
      item: [{ name: "Call", request: "https://h", event: [{ listen: "beforeunload", script: { exec: ["x"] } }] }],
    });
    const scope = scopeOf(result.payload.collection.settingsJson).scripts;
    expect(scope.http).toEqual({ preRequest: "pre()", postResponse: "test()" });
    expect(scope.graphql).toEqual({ beforeQuery: "pre()", afterResponse: "test()" });
    expect(result.scriptCount).toBe(2);
    expect(result.warnings).toEqual(['"Call": scripts other than pre-request and test were skipped.']);
  });

  it("says when the collection's events hold neither kind", () => {
    const result = importJson({ info: { _postman_id: "x", name: "S" }, event: [{ listen: "other", script: { exec: "x" } }], item: [] });
    expect(result.warnings).toEqual(["Collection scripts other than pre-request and test were skipped."]);
  });

  it("turns following redirects off when the request says so", () => {
    const { request } = importRequest({ url: "https://h/r", method: "GET" }, { protocolProfileBehavior: { followRedirects: false } });
    expect(settingsOf(request).http.options.followRedirects).toBe(false);
    const { request: plain } = importRequest({ url: "https://h/r", method: "GET" });
    expect(settingsOf(plain).http.options.followRedirects).toBe(true);
  });

  it("keeps saved responses as examples", () => {
    const collection = sdkCollection({
      item: [
        {
          name: "Call",
          request: { url: "https://h/e", method: "GET" },
          response: [
            { name: "Found", code: 200, status: "OK", header: [{ key: "Content-Type", value: "application/json" }, { key: "X-Off", value: "1", disabled: true }], body: '{"ok":true}' },
            { name: "", code: 404, status: "Not Found", body: "" },
          ],
        },
      ],
    });
    const examples = requestNamed(importJson(collection), "Call").examples;
    expect(examples).toEqual([
      { name: "Found", statusCode: 200, headers: [{ name: "Content-Type", value: "application/json" }], body: '{"ok":true}', isDefault: false },
      { name: "404 Not Found", statusCode: 404, headers: [], body: "", isDefault: false },
    ]);
  });

  it("takes enabled collection and folder variables with non-blank keys", () => {
    const collection = sdkCollection({
      variable: [
        { key: "host", value: "h" },
        { key: "off", value: "x", disabled: true },
        { key: " ", value: "blank" },
      ],
      item: [{ name: "F", item: [] }],
    });
    // The schema lets folders hold variables; the SDK does not write them, so they are added here.
    (collection.item as Record<string, unknown>[])[0].variable = [{ key: "inner", value: 1 }];
    const result = importJson(collection);
    expect(scopeOf(result.payload.collection.settingsJson).variables).toEqual({ host: "h" });
    expect(scopeOf(result.payload.folders[0].settingsJson).variables).toEqual({ inner: "1" });
  });
});

describe("a hand-written v2.0 collection", () => {
  // v2.0 writes auth values as objects and lets the header list and description be plain.
  const v20 = {
    info: { name: "Legacy", description: "Written for v2.0", schema: "https://schema.getpostman.com/json/collection/v2.0.0/collection.json" },
    item: [
      {
        name: "Orders",
        description: "Folder of orders",
        auth: { type: "basic", basic: { username: "admin", password: "secret" } },
        item: [
          {
            name: "List orders",
            request: {
              url: "https://shop.example.com/orders?page=1",
              method: "get",
              header: [{ key: "Accept", value: "application/json" }],
              auth: { type: "apikey", apikey: { key: "X-Api-Key", value: "k", in: "header" } },
              description: { content: "Lists orders.", type: "text/markdown" },
            },
          },
          {
            name: "Create order",
            request: {
              url: "https://shop.example.com/orders",
              method: "POST",
              auth: { type: "bearer", bearer: { token: "v20-token" } },
              body: { mode: "raw", raw: '{"item":1}' },
            },
          },
        ],
      },
    ],
  };

  it("reads auth objects, plain descriptions and the folder", () => {
    const result = importJson(v20, "legacy.json");
    expect(result.payload.collection).toMatchObject({ name: "Legacy", description: "Written for v2.0" });
    expect(scopeOf(result.payload.folders[0].settingsJson).auth).toMatchObject({ mode: "Basic auth", basicUsername: "admin", basicPassword: "secret" });
    const list = requestNamed(result, "List orders");
    expect(settingsOf(list).http.auth).toMatchObject({ apiKeyName: "X-Api-Key", apiKeyValue: "k", apiKeyPlacement: "header" });
    expect(list.docsMarkdown).toBe("Lists orders.");
    expect(settingsOf(requestNamed(result, "Create order")).http).toMatchObject({
      authMode: "Bearer token",
      bodyMode: "raw",
      rawFormat: "JSON",
    });
    expect(settingsOf(requestNamed(result, "Create order")).http.auth.bearerToken).toBe("v20-token");
  });

  it("refuses other schema versions", () => {
    const v1 = { ...v20, info: { ...v20.info, schema: "https://schema.getpostman.com/json/collection/v1.0.0/collection.json" } };
    expect(failureOf(() => importFile(JSON.stringify(v1)))).toBe("This is not a Postman collection (v2.0 or v2.1).");
  });
});

describe("Postman environments", () => {
  const environment = {
    id: "e1",
    name: "Staging",
    values: [
      { key: "host", value: "staging.example.com", enabled: true, type: "default" },
      { key: "token", value: "s3cr3t", enabled: true, type: "secret" },
      { key: "old", value: "gone", enabled: false },
      { key: "", value: "no key" },
    ],
    _postman_variable_scope: "environment",
  };

  it("imports enabled values, secrets marked", () => {
    const result = importFile(JSON.stringify(environment), "staging.postman_environment.json") as EnvironmentImport;
    expect(result.kind).toBe("environment");
    expect(result.format).toBe("postman-environment");
    expect(result.environment).toEqual({
      name: "Staging",
      variables: [
        { key: "host", value: "staging.example.com", isSecret: false },
        { key: "token", value: "s3cr3t", isSecret: true },
      ],
    });
    expect(result.environments).toEqual([result.environment]);
  });

  it("unwraps {environment: …} and names a nameless one", () => {
    const wrapped = importFile(JSON.stringify({ environment: { ...environment, name: "" } })) as EnvironmentImport;
    expect(wrapped.environment.name).toBe("Imported environment");
  });

  it("keeps keys named like prototype members as data", () => {
    const polluting = '{"name":"P","values":[{"key":"__proto__","value":"{\\"polluted\\":1}"},{"key":"constructor","value":"c"}]}';
    const result = importFile(polluting) as EnvironmentImport;
    expect(result.environment.variables.map((v) => v.key)).toEqual(["__proto__", "constructor"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

it("collection variables named like prototype members survive as variables", () => {
  const result = importJson({
    info: { _postman_id: "x", name: "P" },
    variable: [
      { key: "__proto__", value: "p" },
      { key: "constructor", value: "c" },
    ],
    item: [],
  });
  const variables = readScopeSettings(result.payload.collection.settingsJson).variables;
  expect(Object.entries(variables)).toEqual([
    ["__proto__", "p"],
    ["constructor", "c"],
  ]);
  expect(result.payload.exportedAt).toBe(importTime.toISOString());
  expect(({} as Record<string, unknown>).polluted).toBeUndefined();
});
