import { describe, expect, it } from "vitest";
import { compareContracts } from "./compare";
import { makeContract } from "./make";
import { changeSummary } from "./summary";
import type { Change, ChangeReport } from "./types";

type Doc = Record<string, unknown>;

const ok = (schema?: unknown, extra: Doc = {}) => ({ description: "ok", ...(schema !== undefined ? { content: { "application/json": { schema } } } : {}), ...extra });
const oas = (paths: Doc, extra: Doc = {}): Doc => ({ openapi: "3.0.0", info: { title: "T", version: "1" }, paths, ...extra });
const op = (operation: Doc = {}): Doc => ({ responses: { "200": ok() }, ...operation });
const get = (operation: Doc = {}, path = "/pets") => oas({ [path]: { get: op(operation) } });

function report(before: unknown, after: unknown): ChangeReport {
  const made = compareContracts(before, after);
  if ("error" in made) throw new Error(made.error);
  return made.report;
}

function changes(before: unknown, after: unknown): Array<Omit<Change, "operation">> {
  return report(before, after).changes.map((c) => ({ severity: c.severity, rule: c.rule, location: c.location, message: c.message }));
}

const body = (schema: unknown, required = false) => ({ requestBody: { required, content: { "application/json": { schema } } } });
const reply = (schema: unknown) => ({ responses: { "200": ok(schema) } });
const obj = (properties: Doc, more: Doc = {}) => ({ type: "object", properties, ...more });

describe("the rule table", () => {
  const rows: Array<[string, Doc, Doc, Array<Omit<Change, "operation">>]> = [
    ["operation removed", oas({ "/a": { get: op() }, "/b": { get: op() } }), oas({ "/a": { get: op() } }),
      [{ severity: "breaking", rule: "operation-removed", location: "", message: "removed" }]],
    ["deprecated operation removed", oas({ "/a": { get: op({ deprecated: true }) } }), oas({}),
      [{ severity: "warning", rule: "operation-removed", location: "", message: "removed (was deprecated)" }]],
    ["operation added", oas({}), get(), [{ severity: "info", rule: "operation-added", location: "", message: "new operation" }]],
    ["path parameters renamed and a trailing slash", oas({ "/pets/{id}/": { get: op() } }), oas({ "/pets/{petId}": { get: op() } }), []],
    ["became deprecated", get(), get({ deprecated: true }), [{ severity: "warning", rule: "operation-deprecated", location: "", message: "is now deprecated" }]],
    ["security added", get({ security: [{ basic: [] }] }), get({ security: [{ oauth: [], key: [] }] }),
      [{ severity: "breaking", rule: "security-added", location: "", message: "now requires key and oauth (was basic)" }]],
    ["security from the document, met by an old one", oas({ "/pets": { get: op() } }, { security: [{ key: [], basic: [] }] }), get({ security: [{ key: [] }] }), []],
    ["security on an open operation", get(), get({ security: [{ key: [] }, {}] }),
      [{ severity: "breaking", rule: "security-added", location: "", message: "now requires key" }]],
    ["path parameter removed", oas({ "/a/{id}": { get: op({ parameters: [{ name: "id", in: "path", required: true }] }) } }), oas({ "/a/{id}": { get: op() } }),
      [{ severity: "breaking", rule: "parameter-removed", location: "path parameter id", message: "removed" }]],
    ["query parameter removed", get({ parameters: [{ name: "q", in: "query" }] }), get(),
      [{ severity: "warning", rule: "parameter-removed", location: "query parameter q", message: "removed" }]],
    ["parameter became required", get({ parameters: [{ name: "q", in: "query" }] }), get({ parameters: [{ name: "q", in: "query", required: true }] }),
      [{ severity: "breaking", rule: "parameter-required", location: "query parameter q", message: "is now required" }]],
    ["new required parameter, header names in any case", get({ parameters: [{ name: "X-Id", in: "header" }] }), get({ parameters: [{ name: "x-id", in: "header" }, { name: "limit", in: "query", required: true }] }),
      [{ severity: "breaking", rule: "parameter-added-required", location: "query parameter limit", message: "new required parameter" }]],
    ["new optional parameter from the path item", get(), oas({ "/pets": { parameters: [{ $ref: "#/components/parameters/P" }], get: op() } }, { components: { parameters: { P: { name: "p", in: "cookie" } } } }),
      [{ severity: "info", rule: "parameter-added", location: "cookie parameter p", message: "new optional parameter" }]],
    ["request body removed", get(body({})), get(), [{ severity: "warning", rule: "request-body-removed", location: "request body", message: "removed" }]],
    ["new required body", get(), get(body({}, true)), [{ severity: "breaking", rule: "request-body-added-required", location: "request body", message: "new required request body" }]],
    ["new optional body", get(), get(body({})), [{ severity: "info", rule: "request-body-added", location: "request body", message: "new optional request body" }]],
    ["body became required", get(body({})), get(body({}, true)), [{ severity: "breaking", rule: "request-body-required", location: "request body", message: "is now required" }]],
    ["request media types", get({ requestBody: { content: { "Application/XML": {} } } }), get({ requestBody: { content: { "text/plain": {} } } }),
      [
        { severity: "breaking", rule: "request-media-type-removed", location: "request body", message: "no longer accepts application/xml" },
        { severity: "info", rule: "request-media-type-added", location: "request body", message: "now also accepts text/plain" },
      ]],
    ["2xx response removed", get(), get({ responses: { "404": ok() } }),
      [
        { severity: "breaking", rule: "response-removed", location: "response 200", message: "removed" },
        { severity: "warning", rule: "response-added", location: "response 404", message: "new response" },
      ]],
    ["other response removed, default added", get({ responses: { "200": ok(), "4xx": ok() } }), get({ responses: { "200": ok(), default: ok(), "201": ok() } }),
      [
        { severity: "warning", rule: "response-removed", location: "response 4XX", message: "removed" },
        // Keys that read as whole numbers come first in a parsed object.
        { severity: "info", rule: "response-added", location: "response 201", message: "new response" },
        { severity: "info", rule: "response-added", location: "response default", message: "new response" },
      ]],
    ["response media type removed", get(reply({})), get({ responses: { "200": { description: "d", content: { "text/plain": {} } } } }),
      [{ severity: "breaking", rule: "response-media-type-removed", location: "response 200", message: "no longer returns application/json" }]],
    ["required response headers", { ...get({ responses: { "200": ok(undefined, { headers: { "X-A": { required: true }, "X-B": { $ref: "#/components/headers/B" } } }) } }), components: { headers: { B: { required: true } } } },
      get({ responses: { DEFAULT: ok(), "200": ok(undefined, { headers: { "x-b": { required: false } } }) } }),
      [
        { severity: "breaking", rule: "response-header-removed", location: "response 200 header X-A", message: "removed" },
        { severity: "breaking", rule: "response-header-removed", location: "response 200 header X-B", message: "is no longer always returned" },
        { severity: "info", rule: "response-added", location: "response default", message: "new response" },
      ]],
  ];
  it.each(rows)("%s", (_name, before, after, expected) => {
    expect(changes(before, after)).toEqual(expected);
  });
});

describe("the schema rules", () => {
  const rows: Array<[string, Doc, Doc, Array<Omit<Change, "operation">>]> = [
    ["request type narrowed", get(body({ type: "number" })), get(body({ type: "integer" })),
      [{ severity: "breaking", rule: "request-type-changed", location: "request body", message: "type changed from number to integer" }]],
    ["request type widened is fine", get(body({ type: "integer" })), get(body({ type: "number" })), []],
    ["response type widened", get(reply({ type: "integer" })), get(reply({ type: ["integer", "string"] })),
      [{ severity: "breaking", rule: "response-type-changed", location: "response 200 body", message: "type changed from integer to integer or string" }]],
    ["request no longer nullable", get(body({ type: "string", nullable: true })), get(body({ type: "string" })),
      [{ severity: "breaking", rule: "request-null-not-allowed", location: "request body", message: "no longer accepts null" }]],
    ["response may be null", get(reply({ type: "string" })), get(reply({ type: "string", "x-nullable": true })),
      [{ severity: "warning", rule: "response-became-nullable", location: "response 200 body", message: "may now be null" }]],
    ["enum added to a request", get(body({ type: "string" })), get(body({ type: "string", enum: ["a", "b"] })),
      [{ severity: "breaking", rule: "request-enum-added", location: "request body", message: 'now only accepts "a", "b"' }]],
    ["enum dropped from a response", get(reply({ enum: [1] })), get(reply({})),
      [{ severity: "warning", rule: "response-enum-removed", location: "response 200 body", message: "is no longer limited to a list of values" }]],
    ["request enum values", get(body({ enum: ["a", "b"] })), get(body({ enum: ["b", "c"] })),
      [
        { severity: "breaking", rule: "request-enum-value-removed", location: "request body", message: 'no longer accepts "a"' },
        { severity: "info", rule: "request-enum-value-added", location: "request body", message: 'now also accepts "c"' },
      ]],
    ["response enum values", get(reply({ enum: ["a", "b"] })), get(reply({ enum: ["b", "c"] })),
      [
        { severity: "warning", rule: "response-enum-value-added", location: "response 200 body", message: 'may now return "c"' },
        { severity: "info", rule: "response-enum-value-removed", location: "response 200 body", message: 'no longer returns "a"' },
      ]],
    ["request format", get(body({ format: "date" })), get(body({ format: "date-time" })),
      [{ severity: "breaking", rule: "request-format-changed", location: "request body", message: "format changed from date to date-time" }]],
    ["response format", get(reply({ format: "int32" })), get(reply({ format: "int64" })),
      [{ severity: "warning", rule: "response-format-changed", location: "response 200 body", message: "format changed from int32 to int64" }]],
    ["request pattern", get(body({ pattern: "^a" })), get(body({ pattern: "^b" })),
      [{ severity: "breaking", rule: "request-pattern-changed", location: "request body", message: "must now match ^b" }]],
    ["request limits tightened", get(body({ minLength: 1, maximum: 10 })), get(body({ minLength: 2, maximum: 20, maxItems: 3 })),
      [
        { severity: "breaking", rule: "request-limit-tightened", location: "request body", message: "minLength changed from 1 → 2" },
        { severity: "breaking", rule: "request-limit-tightened", location: "request body", message: "maxItems added → 3" },
      ]],
    ["response limits relaxed", get(reply({ maxLength: 5, minimum: 1 })), get(reply({ maxLength: 9, minimum: 2 })),
      [{ severity: "warning", rule: "response-limit-relaxed", location: "response 200 body", message: "maxLength changed from 5 → 9" }]],
    ["request variant removed", get(body({ oneOf: [{ $ref: "#/components/schemas/Cat" }, { $ref: "#/components/schemas/Dog" }] })), get(body({ oneOf: [{ $ref: "#/components/schemas/Cat" }] })),
      [{ severity: "breaking", rule: "request-variant-removed", location: "request body", message: "no longer accepts Dog" }]],
    ["response variant added", get(reply({ anyOf: [{ $ref: "#/components/schemas/Cat" }] })), get(reply({ anyOf: [{ $ref: "#/components/schemas/Cat" }, { $ref: "#/components/schemas/Dog" }] })),
      [{ severity: "warning", rule: "response-variant-added", location: "response 200 body", message: "may now return Dog" }]],
    ["response property removed", get(reply(obj({ a: {}, b: {} }))), get(reply(obj({ a: {} }))),
      [{ severity: "breaking", rule: "response-property-removed", location: "response 200 body.b", message: "removed from the response" }]],
    ["request property removed, others allowed", get(body(obj({ a: {}, b: {} }))), get(body(obj({ a: {} }))),
      [{ severity: "warning", rule: "request-property-removed", location: "request body.b", message: "removed from the request" }]],
    ["request property removed, others refused", get(body(obj({ a: {}, b: {} }, { additionalProperties: false }))), get(body(obj({ a: {} }, { additionalProperties: false }))),
      [{ severity: "breaking", rule: "request-property-removed", location: "request body.b", message: "removed, and other fields are not allowed" }]],
    ["response property no longer required", get(reply(obj({ a: {} }, { required: ["a"] }))), get(reply(obj({ a: {} }))),
      [{ severity: "breaking", rule: "response-property-no-longer-required", location: "response 200 body.a", message: "is no longer always returned" }]],
    ["request property became required", get(body(obj({ a: {} }))), get(body(obj({ a: {} }, { required: ["a"] }))),
      [{ severity: "breaking", rule: "request-property-required", location: "request body.a", message: "is now required" }]],
    ["new required request field", get(body(obj({}))), get(body(obj({ n: {} }, { required: ["n"] }))),
      [{ severity: "breaking", rule: "request-property-added-required", location: "request body.n", message: "new required field" }]],
    ["new fields", get({ ...body(obj({})), ...reply(obj({})) }), get({ ...body(obj({ n: {} })), ...reply(obj({ m: {} })) }),
      [
        { severity: "info", rule: "request-property-added", location: "request body.n", message: "new field" },
        { severity: "info", rule: "response-property-added", location: "response 200 body.m", message: "new field" },
      ]],
    ["request closed to unlisted fields", get(body(obj({}))), get(body(obj({}, { additionalProperties: false }))),
      [{ severity: "warning", rule: "request-additional-properties-closed", location: "request body", message: "no longer accepts fields it does not list" }]],
    ["read-only on requests and write-only on responses are ignored", get({ ...body(obj({ id: { readOnly: true } })), ...reply(obj({ pw: { writeOnly: true } })) }), get({ ...body(obj({})), ...reply(obj({})) }), []],
    ["nested through references and items", get(reply({ type: "array", items: { $ref: "#/components/schemas/Pet" } }), "/pets"), get(reply({ type: "array", items: { $ref: "#/components/schemas/Pet2" } })),
      [{ severity: "breaking", rule: "response-property-removed", location: "response 200 body[].name", message: "removed from the response" }]],
    ["parameter schemas are request side", get({ parameters: [{ name: "q", in: "query", schema: { type: "string" } }] }), get({ parameters: [{ name: "q", in: "query", schema: { type: "string", maxLength: 4 } }] }),
      [{ severity: "breaking", rule: "request-limit-tightened", location: "query parameter q", message: "maxLength added → 4" }]],
  ];
  const schemas = {
    Cat: { type: "object" },
    Dog: { type: "object" },
    Pet: obj({ id: { type: "integer" }, name: { type: "string" } }),
    Pet2: obj({ id: { type: "integer" } }),
  };
  it.each(rows)("%s", (_name, before, after, expected) => {
    expect(changes({ ...before, components: { schemas } }, { ...after, components: { schemas } })).toEqual(expected);
  });

  it("follows recursive references once per pair, so a tree schema ends", () => {
    const tree = (extra: Doc) => ({ components: { schemas: { Node: obj({ children: { type: "array", items: { $ref: "#/components/schemas/Node" } }, ...extra }) } } });
    const before = { ...get(reply({ $ref: "#/components/schemas/Node" })), ...tree({ v: {} }) };
    const after = { ...get(reply({ $ref: "#/components/schemas/Node" })), ...tree({}) };
    expect(changes(before, after)).toEqual([{ severity: "breaking", rule: "response-property-removed", location: "response 200 body.v", message: "removed from the response" }]);
  });
});

describe("Swagger documents", () => {
  const swagger = (operation: Doc, extra: Doc = {}) => ({ swagger: "2.0", info: { title: "S", version: "1" }, paths: { "/pets": { post: { responses: { "200": { description: "d", schema: { type: "object" } } }, ...operation } } }, ...extra });

  it("reads inline parameter schemas, body and form parameters with the consumed types", () => {
    expect(changes(swagger({ parameters: [{ name: "q", in: "query", type: "string" }] }), swagger({ parameters: [{ name: "q", in: "query", type: "string", enum: ["a"] }] }))).toEqual([
      { severity: "breaking", rule: "request-enum-added", location: "query parameter q", message: 'now only accepts "a"' },
    ]);
    expect(changes(swagger({ parameters: [{ name: "b", in: "body", schema: {} }] }), swagger({ consumes: ["application/xml"], parameters: [{ name: "b", in: "body", schema: {} }] }))).toEqual([
      { severity: "breaking", rule: "request-media-type-removed", location: "request body", message: "no longer accepts application/json" },
      { severity: "info", rule: "request-media-type-added", location: "request body", message: "now also accepts application/xml" },
    ]);
    expect(changes(swagger({ parameters: [{ name: "f", in: "formData", type: "string" }] }), swagger({ parameters: [{ name: "f", in: "formData", type: "string" }, { name: "g", in: "formData", type: "file", required: true }] }))).toEqual([
      { severity: "breaking", rule: "request-body-required", location: "request body", message: "is now required" },
      { severity: "breaking", rule: "request-property-added-required", location: "request body.g", message: "new required field" },
    ]);
  });

  it("takes the produced types for responses", () => {
    expect(changes(swagger({}, { produces: ["application/json", "application/xml"] }), swagger({}))).toEqual([
      { severity: "breaking", rule: "response-media-type-removed", location: "response 200", message: "no longer returns application/xml" },
    ]);
  });
});

describe("the report", () => {
  it("refuses a side that is not a document", () => {
    expect(compareContracts({ openapi: "2.0" }, get())).toEqual({ error: "The old version is not an OpenAPI 3 or Swagger 2 document." });
    expect(compareContracts(get(), [1])).toEqual({ error: "The new version is not an OpenAPI 3 or Swagger 2 document." });
  });

  it("names both versions, sorts by severity then operation and drops duplicates", () => {
    const before = oas({ "/b": { get: op(), post: op() }, "/a": { get: op({ parameters: [{ name: "q", in: "query" }] }) } }, { info: { title: "Old", version: "1" } });
    const after = oas({ "/c": { get: op() }, "/a": { get: op({ parameters: [{ name: "q", in: "query" }, { name: "q", in: "query" }], deprecated: true }) } }, { info: { title: "New", version: "2" } });
    const r = report(before, after);
    expect(r.before).toEqual({ title: "Old", version: "1" });
    expect(r.after).toEqual({ title: "New", version: "2" });
    expect(r.changes.map((c) => [c.severity, c.operation, c.rule])).toEqual([
      ["breaking", "GET /b", "operation-removed"],
      ["breaking", "POST /b", "operation-removed"],
      ["warning", "GET /a", "operation-deprecated"],
      ["info", "GET /c", "operation-added"],
    ]);
    expect(r.summary).toEqual({ breaking: 2, warning: 1, info: 1 });
  });

  it("reports the done-means case: GET /old removed and a required limit on GET /pets", () => {
    const before = oas({ "/old": { get: op() }, "/pets": { get: op() } });
    const after = oas({ "/pets": { get: op({ parameters: [{ name: "limit", in: "query", required: true, schema: { type: "integer" } }] }) } });
    const r = report(before, after);
    expect(r.changes).toEqual([
      { severity: "breaking", rule: "operation-removed", operation: "GET /old", location: "", message: "removed" },
      { severity: "breaking", rule: "parameter-added-required", operation: "GET /pets", location: "query parameter limit", message: "new required parameter" },
    ]);
    expect(changeSummary(r).slice(0, 2)).toEqual(["2 breaking change(s) for clients", "0 warning(s), 0 other change(s) since the attached version"]);
  });

  it("compares stored documents, which keep only responses", () => {
    const stored = (doc: Doc) => {
      const made = makeContract(doc, "s", 0);
      if ("error" in made) throw new Error(made.error);
      return made.contract.spec;
    };
    const before = stored(get({ parameters: [{ name: "q", in: "query" }] }));
    const after = stored(get({ responses: { "201": ok() } }));
    expect(changes(before, after)).toEqual([
      { severity: "breaking", rule: "response-removed", location: "response 200", message: "removed" },
      { severity: "info", rule: "response-added", location: "response 201", message: "new response" },
    ]);
  });
});

describe("the summary", () => {
  const change = (severity: Change["severity"], n: number): Change => ({ severity, rule: "r", operation: `GET /p${n}`, location: `response ${n}`, message: "removed" });
  const of = (list: Change[]): ChangeReport => ({
    before: { title: "", version: "" },
    after: { title: "", version: "" },
    changes: list,
    summary: { breaking: list.filter((c) => c.severity === "breaking").length, warning: list.filter((c) => c.severity === "warning").length, info: list.filter((c) => c.severity === "info").length },
  });

  it.each([
    [[change("breaking", 1), change("info", 2)], "1 breaking change(s) for clients", "0 warning(s), 1 other change(s) since the attached version"],
    [[change("warning", 1)], "No breaking changes", "1 warning(s), 0 other change(s) since the attached version"],
    [[change("info", 1)], "No breaking changes: only additions", "0 warning(s), 1 other change(s) since the attached version"],
    [[], "No changes in the documented responses", "0 warning(s), 0 other change(s) since the attached version"],
  ])("%#: %s", (list, head, counts) => {
    expect(changeSummary(of(list)).slice(0, 2)).toEqual([head, counts]);
  });

  it("lists at most 12 changes that are not additions, then how many more", () => {
    const list = [...Array.from({ length: 10 }, (_, i) => change("breaking", i)), ...Array.from({ length: 5 }, (_, i) => change("warning", 20 + i)), change("info", 99)];
    const lines = changeSummary(of(list));
    expect(lines).toHaveLength(2 + 12 + 1);
    expect(lines[2]).toBe("GET /p0: response 0 removed");
    expect(lines[13]).toBe("GET /p21: response 21 removed");
    expect(lines[14]).toBe("…and 3 more. The CLI lists them all: quelvar openapi diff OLD NEW.");
    expect(changeSummary(of(list.slice(0, 12)))).toHaveLength(14);
    expect(changeSummary(of([{ ...change("breaking", 1), location: "" }]))[2]).toBe("GET /p1: removed");
  });
});
