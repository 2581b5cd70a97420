import { describe, expect, it } from "vitest";
import { readScopeSettings, writeScopeSettings } from "../../requests/model";
import { attachContractFile } from "./attach";
import { makeContract, readContract, reduceDocument, reduceSchema, settingsWithContract } from "./make";

describe("the stored document", () => {
  it("keeps the top level, operations' responses and servers, and the shared parts, and drops the rest", () => {
    const doc = {
      openapi: "3.1.0",
      info: { title: "T", version: "2" },
      servers: [{ url: "/api", description: "d", variables: {} }, { nope: 1 }],
      security: [{ key: [] }],
      tags: [{ name: "x" }],
      paths: {
        "/a": {
          summary: "s",
          parameters: [{ name: "q", in: "query" }],
          servers: [{ url: "/p" }],
          get: {
            operationId: "g",
            parameters: [{ name: "q", in: "query" }],
            requestBody: { content: {} },
            servers: [{ url: "/o" }],
            responses: {
              "200": {
                description: "ok",
                headers: { "X-A": { required: true, schema: { type: "string" } }, "X-B": { description: "optional" }, "X-C": { $ref: "#/components/headers/C" } },
                content: { "application/json": { schema: { type: "object", description: "d", example: {} }, examples: {} }, "text/plain": {} },
                links: {},
              },
              "404": { $ref: "#/components/responses/NotFound", description: "kept out" },
              "500": { description: "no headers left", headers: { "X-D": { description: "d" } } },
              "x-extra": { description: "x" },
            },
          },
          "x-custom": { responses: {} },
          parameters2: 1,
        },
      },
      components: {
        schemas: { S: { type: "string", title: "t" } },
        responses: { NotFound: { description: "nf", content: { "application/json": { schema: { $ref: "#/components/schemas/S" } } } } },
        headers: { C: { required: true, schema: {}, description: "c" }, D: { schema: {} } },
        parameters: { P: {} },
        securitySchemes: { key: {} },
      },
    };
    expect(reduceDocument(doc)).toEqual({
      openapi: "3.1.0",
      servers: [{ url: "/api" }],
      paths: {
        "/a": {
          servers: [{ url: "/p" }],
          get: {
            servers: [{ url: "/o" }],
            responses: {
              "200": { headers: { "X-A": { required: true }, "X-C": { $ref: "#/components/headers/C" } }, content: { "application/json": { schema: { type: "object" } }, "text/plain": {} } },
              "404": { $ref: "#/components/responses/NotFound" },
              "500": {},
            },
          },
        },
      },
      components: {
        schemas: { S: { type: "string" } },
        responses: { NotFound: { content: { "application/json": { schema: { $ref: "#/components/schemas/S" } } } } },
        headers: { C: { required: true }, D: {} },
      },
    });
  });

  it("keeps Swagger's basePath, produces, schemas, definitions and responses", () => {
    const doc = {
      swagger: "2.0",
      host: "h",
      basePath: "/v1",
      produces: ["application/json"],
      consumes: ["application/xml"],
      paths: { "/a": { post: { produces: ["text/plain"], consumes: ["x"], parameters: [], responses: { "201": { description: "d", schema: { $ref: "#/definitions/A" } } } } } },
      definitions: { A: { type: "object", properties: { b: { type: "integer", example: 1 } } } },
      responses: { R: { description: "r", schema: { type: "string" } } },
      parameters: {},
    };
    expect(reduceDocument(doc)).toEqual({
      swagger: "2.0",
      basePath: "/v1",
      produces: ["application/json"],
      paths: { "/a": { post: { responses: { "201": { schema: { $ref: "#/definitions/A" } } }, produces: ["text/plain"] } } },
      definitions: { A: { type: "object", properties: { b: { type: "integer" } } } },
      responses: { R: { schema: { type: "string" } } },
    });
  });

  it("reduces schemas to the checked keywords, recursively", () => {
    const keep = {
      $ref: "#/x", type: "object", enum: [1], const: 1, format: "f", nullable: true, "x-nullable": true, required: ["a"], readOnly: true, writeOnly: false,
      minimum: 1, maximum: 2, exclusiveMinimum: 0, exclusiveMaximum: 3, multipleOf: 1, minLength: 1, maxLength: 2, pattern: "p",
      minItems: 1, maxItems: 2, uniqueItems: true, minProperties: 1, maxProperties: 2, discriminator: { propertyName: "k", mapping: { a: "A" } },
    };
    expect(reduceSchema({ ...keep, title: "t", description: "d", example: 1, default: 2, xml: {}, "x-any": 1 })).toEqual(keep);
    const nested = { title: "gone", description: "gone" };
    const reduced = reduceSchema({
      items: nested, additionalProperties: false, not: nested, contains: nested, propertyNames: nested, if: nested, then: nested, else: nested, unevaluatedProperties: true,
      allOf: [nested, true], oneOf: [nested], anyOf: ["bad"], prefixItems: [nested],
      properties: { a: nested }, patternProperties: { "^a": nested }, definitions: { d: nested }, $defs: { e: nested }, dependentSchemas: { f: nested },
    });
    expect(reduced).toEqual({
      items: {}, additionalProperties: false, not: {}, contains: {}, propertyNames: {}, if: {}, then: {}, else: {}, unevaluatedProperties: true,
      allOf: [{}, true], oneOf: [{}], anyOf: [{}], prefixItems: [{}],
      properties: { a: {} }, patternProperties: { "^a": {} }, definitions: { d: {} }, $defs: { e: {} }, dependentSchemas: { f: {} },
    });
    expect(reduceSchema("text")).toEqual({});
  });
});

describe("making a contract", () => {
  it("gives the settings with the source and the time", () => {
    expect(makeContract({ openapi: "3.0.0", paths: {} }, "pets.yaml", Date.UTC(2026, 0, 2))).toEqual({
      contract: { enabled: true, source: "pets.yaml", spec: { openapi: "3.0.0", paths: {} }, savedAt: "2026-01-02T00:00:00.000Z" },
    });
  });

  it.each([[{ openapi: "2.0" }], [[{ openapi: "3.0.0" }]], [{ swagger: 2 }], [{ openapi: 3 }], [null], ["openapi: 3.0.0"], [{}]])("refuses %j", (doc) => {
    expect(makeContract(doc, "s")).toEqual({ error: "This is not an OpenAPI 3 or Swagger 2 document." });
  });

  it("refuses a document whose stored form takes more than 1024 KB, measured in UTF-8 bytes", () => {
    const sized = (bytes: number, char = "a") => {
      const doc = { openapi: "3.0.0", paths: {}, components: { schemas: { Big: { enum: [""] } } } };
      const empty = JSON.stringify(reduceDocument(doc)).length;
      const unit = new TextEncoder().encode(char).length;
      doc.components.schemas.Big.enum[0] = char.repeat((bytes - empty) / unit);
      return doc;
    };
    const refused = makeContract(sized(2_097_152), "s");
    expect(refused).toEqual({ error: "The response schemas of this document take 2048 KB, over the 1024 KB a collection can keep. Run it with the CLI's --contract option instead." });
    expect("contract" in makeContract(sized(1_048_576), "s")).toBe(true);
    expect(makeContract(sized(1_048_577), "s")).toEqual({ error: expect.stringContaining("take 1024 KB, over the 1024 KB") });
    // Three bytes a character: over the limit in bytes while far under it in characters.
    expect("error" in makeContract(sized(1_048_576 + 3 * 100, "€"), "s")).toBe(true);
  });

  it("does not count descriptions and examples the stored form leaves out", () => {
    const doc = { openapi: "3.0.0", info: { description: "x".repeat(2_000_000) }, paths: {} };
    expect("contract" in makeContract(doc, "s")).toBe(true);
  });
});

describe("reading a collection's contract", () => {
  it.each([
    [{ spec: { openapi: "3.0.0" }, source: "a" }, { enabled: true, source: "a", spec: { openapi: "3.0.0" } }],
    [{ enabled: false, spec: {}, source: "a", savedAt: "t" }, { enabled: false, source: "a", spec: {}, savedAt: "t" }],
    [{ enabled: true, spec: "text" }, undefined],
    [{ enabled: true, spec: [1] }, undefined],
    [{ enabled: true }, undefined],
    ["not settings", undefined],
  ])("%j reads as %j", (contract, expected) => {
    expect(readContract(readScopeSettings(JSON.stringify({ contract })))).toEqual(expected);
  });

  it("survives a round trip through the scope settings beside the other keys", () => {
    const made = makeContract({ openapi: "3.0.0", paths: {} }, "a.json", 0);
    if (!("contract" in made)) throw new Error(made.error);
    const settings = readScopeSettings('{"variables":{"v":"1"},"assertions":[{"id":"a"}],"scripts":{"http":{"preRequest":"x"}}}');
    const back = readScopeSettings(writeScopeSettings({ ...settings, contract: made.contract }));
    expect(readContract(back)).toEqual(made.contract);
    expect(back.variables).toEqual({ v: "1" });
    expect(back.assertions).toEqual([{ id: "a" }]);
    expect(back.scripts.http.preRequest).toBe("x");
  });
});

describe("writing the contract into a collection's settings", () => {
  it("sets the contract and keeps every other key, known or not", () => {
    const made = makeContract({ openapi: "3.0.0", paths: {} }, "pets.yaml", 0);
    if (!("contract" in made)) throw new Error(made.error);
    const before = { auth: { mode: "Bearer token", bearerToken: "{{t}}" }, variables: { v: "1" }, assertions: [{ id: "a" }], scripts: { http: { preRequest: "x" } }, docs: { intro: "kept" }, contract: { source: "old" } };
    const after = JSON.parse(settingsWithContract(JSON.stringify(before), made.contract));
    expect(after.contract).toEqual(made.contract);
    expect(after).toMatchObject({ auth: { mode: "Bearer token", bearerToken: "{{t}}" }, variables: { v: "1" }, assertions: [{ id: "a" }], scripts: { http: { preRequest: "x" } }, docs: { intro: "kept" } });
    expect(JSON.parse(settingsWithContract("not json", made.contract)).contract).toEqual(made.contract);
  });
});

describe("attaching a file", () => {
  const file = (name: string, text: string, type = "") => new File([text], name, { type });

  it("reads YAML and JSON, without a byte-order mark, with the file name as the source", async () => {
    const yaml = await attachContractFile(file("pets.yaml", "\uFEFF  openapi: 3.0.1\npaths: {}\n"), 0);
    expect(yaml).toMatchObject({ contract: { source: "pets.yaml", spec: { openapi: "3.0.1", paths: {} } } });
    const json = await attachContractFile(file("api", '{"swagger":"2.0","paths":{}}', "application/json"), 0);
    expect(json).toMatchObject({ contract: { source: "api", spec: { swagger: "2.0" } } });
  });

  it.each([
    ["bad.yaml", "a: [", /^Could not read bad\.yaml as JSON or YAML: .+/],
    ["bad.json", '{"a":', /^Could not read bad\.json as JSON or YAML: .+/],
    ["v2.yml", 'openapi: "2.0"', /^This is not an OpenAPI 3 or Swagger 2 document\.$/],
    ["empty.json", "   ", /^This is not an OpenAPI 3 or Swagger 2 document\.$/],
    ["notes.txt", "openapi: 3.0.0", /^notes\.txt is not a JSON or YAML file\.$/],
  ])("%s gives its text", async (name, text, message) => {
    const made = await attachContractFile(file(name, text));
    expect("error" in made && made.error).toMatch(message);
  });
});
