// Making a contract: the document reduced to what the checks read (responses, their headers and
// schemas), held to the size a collection can keep; and reading a collection's contract back.
import { isPlainObject } from "../assertions/values";
import { readScopeSettings, writeScopeSettings, type ScopeSettings } from "../../requests/model";
import { documentKind, entriesOf, methods, type DocumentKind } from "./document";
import { contractTexts } from "./strings";
import type { ContractSettings, JsonObject } from "./types";

export const contractLimitBytes = 1_048_576;

const copied = [
  "$ref", "type", "enum", "const", "format", "nullable", "x-nullable", "required", "readOnly", "writeOnly",
  "minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum", "multipleOf", "minLength", "maxLength", "pattern",
  "minItems", "maxItems", "uniqueItems", "minProperties", "maxProperties", "discriminator",
];
const single = ["items", "additionalProperties", "not", "contains", "propertyNames", "if", "then", "else", "unevaluatedProperties"];
const lists = ["allOf", "oneOf", "anyOf", "prefixItems"];
const maps = ["properties", "patternProperties", "definitions", "$defs", "dependentSchemas"];

export function reduceSchema(schema: unknown): unknown {
  if (typeof schema === "boolean") return schema;
  if (!isPlainObject(schema)) return {};
  const out: JsonObject = {};
  for (const key of copied) if (key in schema && schema[key] !== undefined) out[key] = schema[key];
  for (const key of single) if (key in schema && schema[key] !== undefined) out[key] = reduceSchema(schema[key]);
  for (const key of lists) if (Array.isArray(schema[key])) out[key] = (schema[key] as unknown[]).map(reduceSchema);
  for (const key of maps) if (isPlainObject(schema[key])) out[key] = reduceMap(schema[key], reduceSchema);
  return out;
}

function reduceMap(value: unknown, reduce: (v: unknown) => unknown): JsonObject {
  const out: JsonObject = {};
  for (const [key, entry] of entriesOf(value)) out[key] = reduce(entry);
  return out;
}

function reduceHeaders(headers: unknown): JsonObject | undefined {
  const out: JsonObject = {};
  for (const [name, header] of entriesOf(headers)) {
    if (!isPlainObject(header)) continue;
    if (typeof header.$ref === "string") out[name] = { $ref: header.$ref };
    else if (header.required === true) out[name] = { required: true };
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function reduceResponse(response: unknown, kind: DocumentKind): JsonObject {
  if (!isPlainObject(response)) return {};
  if (typeof response.$ref === "string") return { $ref: response.$ref };
  const out: JsonObject = {};
  const headers = reduceHeaders(response.headers);
  if (headers) out.headers = headers;
  if (kind === "swagger") {
    if (response.schema !== undefined) out.schema = reduceSchema(response.schema);
  } else if (isPlainObject(response.content)) {
    out.content = reduceMap(response.content, (media) => (isPlainObject(media) && media.schema !== undefined ? { schema: reduceSchema(media.schema) } : {}));
  }
  return out;
}

function reduceResponses(responses: unknown, kind: DocumentKind): JsonObject {
  const out: JsonObject = {};
  for (const [key, response] of entriesOf(responses)) if (!key.startsWith("x-")) out[key] = reduceResponse(response, kind);
  return out;
}

function reduceServers(servers: unknown): Array<{ url: string }> | undefined {
  if (!Array.isArray(servers)) return undefined;
  return servers.filter((s): s is { url: string } => isPlainObject(s) && typeof s.url === "string").map((s) => ({ url: s.url }));
}

/** The stored form of an OpenAPI 3 or Swagger 2 document; undefined for anything else. */
export function reduceDocument(doc: unknown): JsonObject | undefined {
  const kind = documentKind(doc);
  if (!kind || !isPlainObject(doc)) return undefined;
  const out: JsonObject = {};
  if (kind === "swagger") {
    out.swagger = doc.swagger;
    if (doc.basePath !== undefined) out.basePath = doc.basePath;
    if (doc.produces !== undefined) out.produces = doc.produces;
  } else {
    out.openapi = doc.openapi;
    const servers = reduceServers(doc.servers);
    if (servers) out.servers = servers;
  }
  const paths: JsonObject = {};
  for (const [template, item] of entriesOf(doc.paths)) {
    if (!isPlainObject(item)) continue;
    const keptItem: JsonObject = {};
    for (const method of methods) {
      const operation = item[method];
      if (!isPlainObject(operation)) continue;
      const kept: JsonObject = { responses: reduceResponses(operation.responses, kind) };
      if (kind === "swagger" && operation.produces !== undefined) kept.produces = operation.produces;
      if (kind === "openapi") {
        const servers = reduceServers(operation.servers);
        if (servers) kept.servers = servers;
      }
      keptItem[method] = kept;
    }
    if (kind === "openapi") {
      const servers = reduceServers(item.servers);
      if (servers) keptItem.servers = servers;
    }
    paths[template] = keptItem;
  }
  out.paths = paths;
  if (kind === "swagger") {
    if (isPlainObject(doc.definitions)) out.definitions = reduceMap(doc.definitions, reduceSchema);
    if (isPlainObject(doc.responses)) out.responses = reduceResponses(doc.responses, kind);
  } else if (isPlainObject(doc.components)) {
    const components: JsonObject = {};
    const given = doc.components;
    if (isPlainObject(given.schemas)) components.schemas = reduceMap(given.schemas, reduceSchema);
    if (isPlainObject(given.responses)) components.responses = reduceResponses(given.responses, kind);
    if (isPlainObject(given.headers)) components.headers = reduceMap(given.headers, (h) => (isPlainObject(h) && h.required === true ? { required: true } : {}));
    out.components = components;
  }
  return out;
}

export type MadeContract = { contract: ContractSettings } | { error: string };

export function makeContract(doc: unknown, source: string, now: Date | number = Date.now()): MadeContract {
  const spec = reduceDocument(doc);
  if (!spec) return { error: contractTexts.notOpenApi };
  const size = new TextEncoder().encode(JSON.stringify(spec)).length;
  if (size > contractLimitBytes) return { error: contractTexts.tooLarge(Math.round(size / 1024)) };
  return { contract: { enabled: true, source, spec, savedAt: new Date(now).toISOString() } };
}

/** The contract of a scope's settings; none when its `spec` is not an object. */
export function readContract(settings: Pick<ScopeSettings, "contract">): ContractSettings | undefined {
  const stored = settings.contract;
  if (!isPlainObject(stored) || !isPlainObject(stored.spec)) return undefined;
  return {
    enabled: stored.enabled !== false,
    source: typeof stored.source === "string" ? stored.source : "",
    spec: stored.spec,
    ...(typeof stored.savedAt === "string" ? { savedAt: stored.savedAt } : {}),
  };
}

/** A scope's settings text with `contract` set; every other key, known or not, kept. */
export function settingsWithContract(settingsJson: string, contract: ContractSettings): string {
  let stored: unknown;
  try {
    stored = JSON.parse(settingsJson);
  } catch {
    stored = {};
  }
  const kept = isPlainObject(stored) ? stored : {};
  const written = JSON.parse(writeScopeSettings({ ...readScopeSettings(settingsJson), contract })) as JsonObject;
  return JSON.stringify({ ...kept, ...written });
}
