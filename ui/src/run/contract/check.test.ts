import { describe, expect, it } from "vitest";
import { checkContract, matchMediaType, responseKey } from "./check";
import { makeContract } from "./make";
import { findOperation, requestPath, segmentsOf } from "./match";
import type { CheckResponse, JsonObject } from "./types";

const json = (schema: unknown) => ({ content: { "application/json": { schema } } });

// Written for these tests; the stored form comes from makeContract as a real contract would.
const full = {
  openapi: "3.0.3",
  info: { title: "Pets", version: "1" },
  servers: [{ url: "https://{host}.example.com/api/v1" }, { url: "{scheme}://localhost/{version}/base" }],
  paths: {
    "/pets": {
      get: { responses: { "200": { description: "ok", ...json({ type: "array", items: { $ref: "#/components/schemas/Pet" } }) } } },
    },
    "/pets/{id}": {
      get: {
        responses: {
          "200": { description: "ok", headers: { "X-Rate": { required: true, schema: {} }, "X-Opt": { schema: {} }, "Content-Type": { required: true } }, ...json({ $ref: "#/components/schemas/Pet" }) },
          "204": { description: "none", ...json({ type: "object" }) },
          "4XX": { $ref: "#/components/responses/Problem" },
        },
      },
    },
    "/pets/mine": { get: { responses: { "200": { description: "ok" } } } },
    "/files/v{n}.json": { get: { responses: { "2xx": { description: "ok", content: { "text/*": {}, "application/*+json": { schema: { type: "object" } } } } } } },
    "/x": { get: { responses: { "200": { description: "ok", ...json({}) }, default: { description: "e", ...json({ type: "object", required: ["error"] }) } } } },
    "/y": { get: { responses: { "200": { description: "ok", ...json({}) }, "x-note": {} } } },
    "/none": { get: { responses: {} } },
    "/users/{id}": { get: { responses: { "200": { description: "ok" } } } },
    "/other": { get: { servers: [{ url: "/v2" }], responses: { "200": { description: "ok" } } } },
    "/any": { get: { responses: { "200": { description: "ok", content: { "*/*": { schema: { type: "integer" } } } } } } },
  },
  components: {
    schemas: { Pet: { type: "object", required: ["id", "name"], properties: { id: { type: "integer" }, name: { type: "string" } } } },
    responses: { Problem: { description: "p", headers: { "X-Trace": { $ref: "#/components/headers/Trace" } }, ...json({ type: "object" }) } },
    headers: { Trace: { required: true, schema: {} } },
  },
};

function stored(doc: unknown): JsonObject {
  const made = makeContract(doc, "test", 0);
  if ("error" in made) throw new Error(made.error);
  return made.contract.spec;
}
const spec = stored(full);

function answer(statusCode: number, body: string, contentType?: string, extra: Array<[string, string]> = []): CheckResponse {
  const headers = [...(contentType ? [{ name: "Content-Type", value: contentType }] : []), ...extra.map(([name, value]) => ({ name, value }))];
  return { statusCode, headers, body, truncated: false };
}

describe("the request path", () => {
  it.each([
    ["http://h:1/api/v1/pets?x=1#f", "/api/v1/pets"],
    ["https://h/a%20b/", "/a%20b/"],
    ["{{base}}/pets?q", "/{{base}}/pets"],
    ["weird://host/only/path", "/only/path"],
    ["/rel/path#x", "/rel/path"],
    ["rel/path", "/rel/path"],
  ])("%s reads as %s", (url, path) => {
    expect(requestPath(url)).toBe(path);
  });

  it("percent-decodes segments, keeping those that do not decode", () => {
    expect(segmentsOf("/a%20b//%E0%A4%A/c")).toEqual(["a b", "%E0%A4%A", "c"]);
  });
});

describe("operation matching", () => {
  const rows: Array<[string, string, string | undefined, number?]> = [
    ["GET", "https://api.example.com/api/v1/users/42", "/users/{id}", 10000 + 100 + 2],
    ["GET", "https://api.example.com/v2/users/42", "/users/{id}", 102],
    // {host} in the server's authority and {version} as a segment of its path.
    ["GET", "http://localhost/v9/base/pets", "/pets", 10000 + 100 + 1],
    ["GET", "http://h/api/v1/pets/mine", "/pets/mine", 10000 + 200 + 2],
    ["GET", "http://h/api/v1/pets/7", "/pets/{id}", 10000 + 100 + 2],
    ["GET", "http://h/api/v1/files/v2.json", "/files/v{n}.json", 10000 + 150 + 2],
    ["GET", "http://h/files/v.json", undefined],
    ["GET", "http://h/v2/other", "/other", 10000 + 100 + 1],
    ["POST", "http://h/api/v1/pets", undefined],
    ["GET", "http://h/api/v1", undefined],
  ];
  it.each(rows)("%s %s picks %s", (method, url, template, score) => {
    const match = findOperation(spec, method.toLowerCase(), segmentsOf(requestPath(url)));
    expect(match?.template).toBe(template);
    if (score !== undefined) expect(match?.score).toBe(score);
  });

  it("gives a tie to the first template in document order, and skips longer templates", () => {
    const doc = stored({ openapi: "3.0.0", paths: { "/{a}": { get: { responses: {} } }, "/{b}": { get: { responses: {} } }, "/{a}/{b}/{c}": { get: { responses: {} } } } });
    expect(findOperation(doc, "get", ["z"])?.template).toBe("/{a}");
  });

  it("reads Swagger's basePath", () => {
    const doc = stored({ swagger: "2.0", basePath: "/v1", paths: { "/a": { get: { responses: {} } } } });
    expect(findOperation(doc, "get", ["v1", "a"])?.score).toBe(10000 + 100 + 1);
    expect(findOperation(doc, "get", ["a"])?.score).toBe(101);
  });
});

describe("response keys and media types", () => {
  it.each([
    [{ "201": 1, "2XX": 1, default: 1 }, 201, "201"],
    [{ "2XX": 1, "2xx": 1, default: 1 }, 204, "2XX"],
    [{ "2xx": 1, default: 1 }, 204, "2xx"],
    [{ "200": 1, default: 1 }, 500, "default"],
    [{ "200": 1 }, 404, undefined],
  ])("%j answers %i with %s", (responses, code, key) => {
    expect(responseKey(responses, code)).toBe(key);
  });

  it.each([
    [["application/json"], "application/json", 0],
    [["text/plain", "application/*"], "application/problem+json", 1],
    [["*/*"], "image/png", 0],
    [["Application/JSON"], "application/json", 0],
    [["application/json"], "text/plain", -1],
    [["text/plain", "application/vnd.a+json"], "", 1],
    [["text/plain", "text/html"], "", 0],
  ] as const)("%j with %s picks %i", (documented, actual, index) => {
    expect(matchMediaType(documented, actual)).toBe(index);
  });
});

describe("the check", () => {
  const base = "http://127.0.0.1:9/api/v1";
  const rows: Array<[string, string, CheckResponse, Record<string, unknown>]> = [
    ["a body missing a required key", "/pets", answer(200, '[{"id":1}]', "application/json"),
      { name: "Contract: GET /pets → 200", passed: false, expected: "body matches the response schema", actual: "1 problem", detail: "$[0].name is required but missing." }],
    ["a matching body", "/pets", answer(200, '[{"id":1,"name":"a"}]', "application/json; charset=utf-8"),
      { name: "Contract: GET /pets → 200", passed: true, expected: "body matches the response schema", actual: "matches" }],
    ["an empty 204 with a documented schema", "/pets/1", answer(204, "  ", "application/json", [["X-Rate", "1"]]),
      { name: "Contract: GET /pets/{id} → 204", passed: true, expected: "status 204", actual: "204, empty body" }],
    ["an empty body before the media type", "/pets/1", answer(204, "", "text/plain", [["x-rate", "1"]]),
      { passed: true, actual: "204, empty body" }],
    ["default", "/x", answer(500, '{"error":"e"}', "application/json"),
      { name: "Contract: GET /x → 500 (default)", passed: true, actual: "matches" }],
    ["an undocumented status", "/y", answer(404, "", "text/plain"),
      { name: "Contract: GET /y → 404", passed: false, expected: "200", actual: "404", detail: "Status 404 is not documented for GET /y; the document has 200." }],
    ["no responses at all", "/none", answer(200, ""),
      { name: "Contract: GET /none → 200", passed: false, expected: "(no responses documented)", actual: "200", detail: "Status 200 is not documented for GET /none; the document has no responses." }],
    ["an undocumented Content-Type", "/x", answer(200, "hi", "text/plain"),
      { passed: false, expected: "application/json", actual: "text/plain", detail: "Content-Type text/plain is not documented for 200; expected application/json." }],
    ["a missing required header, the Content-Type header aside", "/pets/1", answer(200, "{}", "application/json"),
      { passed: false, expected: "header X-Rate", actual: "", detail: "Required response header missing: X-Rate." }],
    ["headers through references", "/pets/1", answer(404, "{}", "application/json"),
      { name: "Contract: GET /pets/{id} → 4XX", passed: false, expected: "header X-Trace", detail: "Required response header missing: X-Trace." }],
    ["no documented body", "/pets/mine", answer(200, "anything", "text/plain"),
      { passed: true, expected: "status 200", actual: "200" }],
    ["a documented type without a schema", "/files/v1.json", answer(201, "plain", "text/csv"),
      { name: "Contract: GET /files/v{n}.json → 2xx", passed: true, expected: "text/*", actual: "text/csv" }],
    ["a +json type against its schema", "/files/v1.json", answer(200, "[]", "application/problem+json"),
      { passed: false, actual: "1 problem", detail: "$ should be object, got array." }],
    ["a wildcard with no Content-Type is not JSON", "/any", answer(200, '"x"'),
      { passed: true, expected: "*/*", actual: "(no Content-Type)" }],
    ["a wildcard with a JSON Content-Type is checked", "/any", answer(200, '"x"', "application/json"),
      { passed: false, detail: "$ should be integer, got string." }],
    ["not JSON", "/pets", answer(200, "{oops", "application/json"),
      { passed: false, expected: "JSON matching the schema", actual: "application/json", detail: "The body is not valid JSON." }],
  ];
  it.each(rows)("%s", (_name, path, response, expected) => {
    const outcome = checkContract(spec, { method: "get", url: base + path }, response);
    expect("test" in outcome && outcome.test).toMatchObject(expected);
  });

  it("passes a truncated body without reading it", () => {
    const outcome = checkContract(spec, { method: "GET", url: `${base}/pets` }, { ...answer(200, "[{", "application/json"), truncated: true });
    expect(outcome).toEqual({
      test: { name: "Contract: GET /pets → 200", passed: true, expected: "schema", actual: "body truncated", detail: "The body was cut before the check, so its schema was not checked." },
    });
  });

  it("reports 21 problems and lists the first 5 with the count of the rest", () => {
    const body = JSON.stringify(Array.from({ length: 30 }, () => ({ id: "x", name: 1 })).slice(0, 15));
    const outcome = checkContract(spec, { method: "GET", url: `${base}/pets` }, answer(200, body, "application/json"));
    if (!("test" in outcome)) throw new Error("unmatched");
    expect(outcome.test.actual).toBe("21 problems");
    expect(outcome.test.detail).toBe(
      "$[0].id should be integer, got string. $[0].name should be string, got integer. $[1].id should be integer, got string. $[1].name should be string, got integer. $[2].id should be integer, got string. (and 16 more)",
    );
  });

  it("names an undocumented request", () => {
    expect(checkContract(spec, { method: "get", url: `${base}/nope?x=1` }, answer(200, ""))).toEqual({
      unmatched: { method: "GET", path: "/api/v1/nope", message: "Contract: GET /api/v1/nope is not in the OpenAPI document, so its response was not checked." },
    });
  });

  it("never throws on odd stored documents", () => {
    const odd = [
      { openapi: "3.0.0", paths: { "/a": { get: { responses: { "200": { $ref: "#/components/responses/R" } } } } }, components: { responses: { R: { $ref: "#/components/responses/R" } } } },
      { openapi: "3.0.0", paths: { "/a": { get: { responses: { "200": { content: { "application/json": { schema: { $ref: "#/x/y", items: 5 } } } } } } } } },
      { openapi: "3.0.0", paths: { "/a": { get: { responses: "no" } } } },
      { openapi: "3.0.0", paths: "no" },
    ];
    for (const doc of odd) {
      expect(() => checkContract(doc as JsonObject, { method: "GET", url: "http://h/a" }, answer(200, "[1]", "application/json"))).not.toThrow();
    }
  });
});
