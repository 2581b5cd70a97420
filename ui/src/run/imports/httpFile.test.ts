// ".http" files as the REST Client and the HTTP Client write them: separators, names, variables,
// prompts, request lines, headers, bodies, handler scripts, GraphQL, and the warnings.
import { describe, expect, it } from "vitest";
import { readScopeSettings } from "../../requests/model";
import { readRequestLine } from "./httpFile";
import { importFile } from "./pipeline";
import { failureOf, headerLines, importCollection, requestNamed, scopeOf, settingsOf } from "./testing";

const file = (...lines: string[]) => lines.join("\n");

describe("the acceptance file", () => {
  const text = file(
    "@host = localhost",
    "",
    "### List users",
    "GET http://{{host}}/users",
    "",
    "###",
    "POST http://{{host}}/users",
    "Content-Type: application/json",
    "",
    "< ./data.json",
  );

  it("gives two requests and the collection variable", () => {
    const result = importCollection(text, "users.http");
    expect(result.format).toBe("http");
    expect(result.payload.requests.map((r) => [r.name, r.method, r.url])).toEqual([
      ["List users", "GET", "http://{{host}}/users"],
      ["POST /users", "POST", "http://{{host}}/users"],
    ]);
    expect(scopeOf(result.payload.collection.settingsJson).variables).toEqual({ host: "localhost" });
    expect(result.payload.collection).toMatchObject({ name: "users", description: "Imported from users.http" });
  });

  it("warns that the body comes from a file, naming the request", () => {
    const result = importCollection(text, "users.http");
    expect(result.warnings).toEqual(['"POST /users": The body is read from ./data.json; paste its content into Body.']);
    expect(requestNamed(result, "POST /users").body).toBe("");
  });
});

describe("readRequestLine", () => {
  it.each([
    ["GET https://h/a HTTP/1.1", { method: "GET", url: "https://h/a" }],
    ["post http://h/a", { method: "POST", url: "http://h/a" }],
    ["https://h/plain", { method: "GET", url: "https://h/plain" }],
    ["DELETE {{base}}/x", { method: "DELETE", url: "{{base}}/x" }],
    ["PUT /relative HTTP/2", { method: "PUT", url: "/relative" }],
    ["OPTIONS localhost:8080/o", { method: "OPTIONS", url: "localhost:8080/o" }],
    ["GRAPHQL https://h/graphql", { method: "GRAPHQL", url: "https://h/graphql" }],
    ["GET example.com/a", null],
    ["FETCH https://h/a", null],
    ["{\"json\": 1}", null],
  ])("%s", (line, expected) => {
    expect(readRequestLine(line)).toEqual(expected);
  });
});

describe("requests", () => {
  it("reads names, URL continuations, headers and the body", () => {
    const result = importCollection(
      file(
        "# a comment before the request",
        "// @name createItem",
        "POST https://api.example.com/items",
        "    ?draft=true",
        "    &lang=en",
        "Content-Type: application/json",
        "# a comment among the headers",
        "X-Trace: 1",
        "",
        "{",
        '  "name": "x"',
        "}",
        "",
        "",
        "### ",
        "# @name second",
        "GET https://api.example.com/items/1",
      ), "t.http");
    const [first, second] = result.payload.requests;
    expect([first.name, first.url]).toEqual(["createItem", "https://api.example.com/items?draft=true&lang=en"]);
    expect(headerLines(first)).toEqual(["Content-Type: application/json", "X-Trace: 1"]);
    expect(first.body).toBe('{\n  "name": "x"\n}');
    expect([settingsOf(first).http.bodyMode, settingsOf(first).http.rawFormat]).toEqual(["raw", "JSON"]);
    expect(second.name).toBe("second");
    expect(settingsOf(second).http.bodyMode).toBe("none");
    expect(headerLines(second)).toEqual([]);
  });

  it.each([
    ["urlencoded lines", "application/x-www-form-urlencoded", "a=1\n&b=x%20y", "x-www-form-urlencoded", "a=1\nb=x y"],
    ["XML", "application/xml", "<a/>", "raw", "<a/>"],
    ["multipart as written", "multipart/form-data; boundary=B", "--B\nContent-Disposition: form-data; name=\"a\"\n\n1\n--B--", "raw", "--B\nContent-Disposition: form-data; name=\"a\"\n\n1\n--B--"],
  ])("reads a body by its type: %s", (_, type, body, mode, expected) => {
    const request = importCollection(file("POST https://h/b", `Content-Type: ${type}`, "", body), "t.http").payload.requests[0];
    expect(settingsOf(request).http.bodyMode).toBe(mode);
    expect(request.body).toBe(expected);
  });

  it("reads the handler scripts before and after a request and warns about script files", () => {
    const result = importCollection(
      file(
        "< {%",
        "  request.variables.set('n', 1);",
        "%}",
        "GET https://h/s",
        "",
        "> {%",
        "  client.test('ok', () => client.assert(response.status === 200));",
        "%}",
        "###",
        "< scripts/pre.js",
        "GET https://h/files",
        "",
        "> scripts/after.js",
        "<> 2024-01-01T000000.200.json",
        "###",
        "GET https://h/inline",
        "",
        "> {% client.global.set('id', response.body.id); %}",
      ), "t.http");
    const [scripted, files, inline] = result.payload.requests;
    expect(settingsOf(scripted).http.scripts).toMatchObject({
      preRequest: "  request.variables.set('n', 1);",
      postResponse: "  client.test('ok', () => client.assert(response.status === 200));",
    });
    expect(scripted.body).toBe("");
    expect(files.body).toBe("");
    expect(settingsOf(inline).http.scripts.postResponse).toBe("client.global.set('id', response.body.id);");
    expect(result.scriptCount).toBe(3);
    expect(result.warnings).toEqual([
      '"GET /files": the pre-request handler file scripts/pre.js was not imported; paste it into Pre-request.',
      '"GET /files": the response handler file scripts/after.js was not imported; paste it into Post-response.',
    ]);
  });

  it("reads a script that is never closed to the end of its request", () => {
    const result = importCollection(file("GET https://h/u", "", "> {%", "  client.log(1);", "###", "GET https://h/next"), "t.http");
    expect(settingsOf(result.payload.requests[0]).http.scripts.postResponse).toBe("  client.log(1);");
    expect(result.payload.requests).toHaveLength(2);
    expect(result.warnings).toEqual(['"GET /u": a script block has no closing %}; it was read to the end of the request.']);
  });

  it.each([
    [
      "the GRAPHQL method",
      file("GRAPHQL https://h/graphql", "", "query ($id: ID!) {", "  user(id: $id) { name }", "}", "", '{ "id": "1" }'),
    ],
    [
      "the request type header",
      file("POST https://h/graphql", "X-Request-Type: GraphQL", "", "query ($id: ID!) {", "  user(id: $id) { name }", "}", "", '{ "id": "1" }'),
    ],
  ])("makes a GraphQL request from %s", (_, text) => {
    const request = importCollection(text, "t.http").payload.requests[0];
    expect([request.protocol, request.method]).toEqual(["REQUEST_PROTOCOL_GRAPHQL", "POST"]);
    expect(request.body).toBe("query ($id: ID!) {\n  user(id: $id) { name }\n}");
    expect(settingsOf(request).graphql.variablesJson).toBe('{ "id": "1" }');
    expect(headerLines(request)).toEqual([]);
  });

  it("reads collection and folder names from the program's own comments", () => {
    const result = importCollection(
      file(
        "# @quelvar-collection Shop API",
        "### Get cart",
        "# @quelvar-folder Carts / Mine",
        "GET https://h/cart",
        "### Get orders",
        "# @quelvar-folder Carts",
        "GET https://h/orders",
        "### Root",
        "GET https://h/",
      ),
      "other-name.http",
    );
    expect(result.payload.collection.name).toBe("Shop API");
    expect(result.payload.folders.map((f) => [f.id, f.name, f.parentId, f.sortOrder])).toEqual([
      ["http-folder-1", "Carts", "", 0],
      ["http-folder-2", "Mine", "http-folder-1", 0],
    ]);
    expect(result.payload.requests.map((r) => [r.name, r.folderId, r.sortOrder])).toEqual([
      ["Get cart", "http-folder-2", 0],
      ["Get orders", "http-folder-1", 1],
      ["Root", "", 1],
    ]);
  });

  it("turns prompts into collection variables with a warning", () => {
    const result = importCollection(file("### Login", "# @prompt password Your password", "# @prompt otp", "POST https://h/login"), "t.http");
    expect(scopeOf(result.payload.collection.settingsJson).variables).toEqual({ password: "", otp: "" });
    expect(result.warnings).toEqual([
      '"Login": the prompt "password" (Your password) became the collection variable {{password}}; set its value before sending.',
      '"Login": the prompt "otp" became the collection variable {{otp}}; set its value before sending.',
    ]);
  });

  it("skips a block whose first line is no request line, saying so", () => {
    const result = importCollection(file("### Broken", "FETCH https://h/x", "### Fine", "GET https://h/ok"), "a.http");
    expect(result.payload.requests.map((r) => r.name)).toEqual(["Fine"]);
    expect(result.warnings).toEqual(['"Broken": the line "FETCH https://h/x" is not a request line (like "GET https://…"); the block was skipped.']);
  });

  it("refuses a file without requests", () => {
    expect(failureOf(() => importFile(file("# only comments", "@a = 1"), "empty.http"))).toBe(
      'empty.http has no requests (expected lines like "GET https://…").',
    );
  });

  it("keeps variables named like prototype members as data", () => {
    const result = importCollection(file("@__proto__ = {\"polluted\": 1}", "@constructor = c", "GET https://h/p"), "p.http");
    expect(Object.entries(readScopeSettings(result.payload.collection.settingsJson).variables)).toEqual([
      ["__proto__", '{"polluted": 1}'],
      ["constructor", "c"],
    ]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
