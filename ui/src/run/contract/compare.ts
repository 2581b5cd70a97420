// The change report between two versions of an API document: each turned into operations
// (parameters, request body, responses, security), then compared rule by rule for what clients
// send and receive; changes de-duplicated and sorted by severity.
import { isPlainObject, sameJson } from "../assertions/values";
import { documentKind, entriesOf, methods, pointer, resolved } from "./document";
import { valueText } from "./schema";
import { compareTexts as texts } from "./strings";
import type { Change, ChangeReport, JsonObject, Severity } from "./types";

interface Parameter {
  in: string;
  name: string;
  required: boolean;
  schema: unknown;
}

interface Body {
  required: boolean;
  content: Map<string, unknown>;
}

interface Response {
  content: Map<string, unknown>;
  /** Lower-case name → the name as written and whether it is required. */
  headers: Map<string, { name: string; required: boolean }>;
}

interface Operation {
  label: string;
  deprecated: boolean;
  parameters: Map<string, Parameter>;
  body?: Body;
  responses: Map<string, Response>;
  security: string[][];
}

const swaggerSchemaKeys = [
  "type", "format", "enum", "items", "minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum", "minLength", "maxLength",
  "pattern", "minItems", "maxItems", "uniqueItems", "multipleOf",
];

function inlineSchema(parameter: JsonObject): JsonObject {
  const schema: JsonObject = {};
  for (const key of swaggerSchemaKeys) if (parameter[key] !== undefined) schema[key] = parameter[key];
  return schema;
}

function textList(value: unknown, fallback: string[]): string[] {
  return Array.isArray(value) ? value.filter((t): t is string => typeof t === "string") : fallback;
}

function operationKey(method: string, template: string): string {
  const path = template.replace(/\{[^}]*\}/g, "{}").replace(/\/+$/, "");
  return `${method.toUpperCase()} ${path === "" ? "/" : path}`;
}

function parameterList(doc: JsonObject, ...lists: unknown[]): JsonObject[] {
  const byKey = new Map<string, JsonObject>();
  for (const list of lists) {
    if (!Array.isArray(list)) continue;
    for (const entry of list) {
      const p = resolved(doc, entry);
      if (isPlainObject(p) && typeof p.name === "string" && typeof p.in === "string") byKey.set(`${p.in}:${p.name}`, p);
    }
  }
  return [...byKey.values()];
}

function contentMap(content: unknown): Map<string, unknown> {
  const map = new Map<string, unknown>();
  for (const [type, media] of entriesOf(content)) map.set(type.toLowerCase(), isPlainObject(media) ? media.schema : undefined);
  return map;
}

function operationsOf(doc: JsonObject): Map<string, Operation> {
  const swagger = documentKind(doc) === "swagger";
  const out = new Map<string, Operation>();
  for (const [template, rawItem] of entriesOf(doc.paths)) {
    const item = resolved(doc, rawItem);
    if (!isPlainObject(item)) continue;
    const pathNames = [...template.matchAll(/\{([^}]*)\}/g)].map((m) => m[1]);
    for (const method of methods) {
      const op = item[method];
      if (!isPlainObject(op)) continue;
      const parameters = new Map<string, Parameter>();
      const formFields: JsonObject[] = [];
      let bodyParameter: JsonObject | undefined;
      let pathCount = 0;
      for (const p of parameterList(doc, item.parameters, op.parameters)) {
        const where = p.in as string;
        const name = p.name as string;
        if (swagger && where === "body") {
          bodyParameter = p;
          continue;
        }
        if (swagger && where === "formData") {
          formFields.push(p);
          continue;
        }
        let schema: unknown = swagger ? inlineSchema(p) : p.schema;
        if (!swagger && schema === undefined && isPlainObject(p.content)) schema = [...contentMap(p.content).values()][0];
        let key: string;
        if (where === "path") {
          const at = pathNames.indexOf(name);
          key = `path:#${at >= 0 ? at : pathCount}`;
          pathCount++;
        } else key = `${where}:${where === "header" ? name.toLowerCase() : name}`;
        parameters.set(key, { in: where, name, required: where === "path" || p.required === true, schema });
      }
      let body: Body | undefined;
      if (swagger) {
        const consumes = textList(op.consumes, textList(doc.consumes, []));
        if (bodyParameter) {
          const types = consumes.length > 0 ? consumes : ["application/json"];
          body = { required: bodyParameter.required === true, content: new Map(types.map((t) => [t.toLowerCase(), bodyParameter!.schema])) };
        } else if (formFields.length > 0) {
          const schema = {
            type: "object",
            properties: Object.fromEntries(formFields.map((f) => [f.name as string, inlineSchema(f)])),
            required: formFields.filter((f) => f.required === true).map((f) => f.name as string),
          };
          const types = consumes.length > 0 ? consumes : ["application/x-www-form-urlencoded"];
          body = { required: formFields.some((f) => f.required === true), content: new Map(types.map((t) => [t.toLowerCase(), schema])) };
        }
      } else {
        const requestBody = resolved(doc, op.requestBody);
        if (isPlainObject(requestBody)) body = { required: requestBody.required === true, content: contentMap(requestBody.content) };
      }
      const produces = textList(op.produces, textList(doc.produces, ["application/json"]));
      const responses = new Map<string, Response>();
      for (const [key, raw] of entriesOf(op.responses)) {
        if (key.startsWith("x-")) continue;
        const r = resolved(doc, raw);
        const response: Response = { content: new Map(), headers: new Map() };
        if (isPlainObject(r)) {
          if (swagger) {
            if (r.schema !== undefined) for (const t of produces) response.content.set(t.toLowerCase(), r.schema);
          } else response.content = contentMap(r.content);
          for (const [name, h] of entriesOf(r.headers)) {
            const header = resolved(doc, h);
            response.headers.set(name.toLowerCase(), { name, required: isPlainObject(header) && header.required === true });
          }
        }
        responses.set(key.toUpperCase(), response);
      }
      const security = (Array.isArray(op.security) ? op.security : Array.isArray(doc.security) ? doc.security : [])
        .filter(isPlainObject)
        .map((requirement) => Object.keys(requirement).sort());
      out.set(operationKey(method, template), {
        label: `${method.toUpperCase()} ${template}`,
        deprecated: op.deprecated === true,
        parameters,
        body,
        responses,
        security,
      });
    }
  }
  return out;
}

type Side = "request" | "response";

interface Context {
  oldDoc: JsonObject;
  newDoc: JsonObject;
  operation: string;
  add: (severity: Severity, rule: string, location: string, message: string) => void;
}

const schemaDepth = 12;

function typesOf(schema: JsonObject): string[] | undefined {
  if (typeof schema.type === "string") return [schema.type];
  if (Array.isArray(schema.type)) return schema.type.map(String);
  return undefined;
}

function accepts(types: string[], type: string): boolean {
  return types.includes(type) || (type === "integer" && types.includes("number"));
}

function isNullable(schema: JsonObject): boolean {
  return schema.nullable === true || schema["x-nullable"] === true || (typesOf(schema) ?? []).includes("null");
}

function valuesText(values: unknown[]): string {
  return values.map(valueText).join(", ");
}

const lowerLimits = ["minimum", "exclusiveMinimum", "minLength", "minItems", "minProperties"];
const upperLimits = ["maximum", "exclusiveMaximum", "maxLength", "maxItems", "maxProperties"];

function limitOf(schema: JsonObject, key: string): number | undefined {
  const value = schema[key];
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function variantNames(doc: JsonObject, list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  return list.map((variant, i) => {
    if (isPlainObject(variant) && typeof variant.$ref === "string") return variant.$ref.split("/").pop() ?? variant.$ref;
    const target = resolved(doc, variant);
    if (isPlainObject(target) && typeof target.title === "string") return target.title;
    if (isPlainObject(target) && target.type !== undefined) return valueText(target.type);
    return `#${i + 1}`;
  });
}

/** Properties and required names of a schema, its allOf parts included. */
function members(doc: JsonObject, schema: JsonObject, seen = new Set<unknown>()): { properties: Map<string, unknown>; required: Set<string> } {
  const properties = new Map<string, unknown>();
  const required = new Set<string>();
  if (seen.has(schema)) return { properties, required };
  seen.add(schema);
  for (const [name, s] of entriesOf(schema.properties)) properties.set(name, s);
  for (const name of textList(schema.required, [])) required.add(name);
  if (Array.isArray(schema.allOf)) {
    for (const part of schema.allOf) {
      const target = resolved(doc, part);
      if (!isPlainObject(target)) continue;
      const inner = members(doc, target, seen);
      for (const [name, s] of inner.properties) if (!properties.has(name)) properties.set(name, s);
      for (const name of inner.required) required.add(name);
    }
  }
  return { properties, required };
}

function hidden(doc: JsonObject, schema: unknown, side: Side): boolean {
  const target = resolved(doc, schema);
  return isPlainObject(target) && (side === "request" ? target.readOnly === true : target.writeOnly === true);
}

function follow(doc: JsonObject, schema: unknown, refs: string[]): JsonObject | undefined {
  let at = schema;
  const seen = new Set<string>();
  while (isPlainObject(at) && typeof at.$ref === "string" && !seen.has(at.$ref)) {
    seen.add(at.$ref);
    refs.push(at.$ref);
    at = pointer(doc, at.$ref);
  }
  return isPlainObject(at) && typeof at.$ref !== "string" ? at : undefined;
}

function compareSchemas(ctx: Context, before: unknown, after: unknown, side: Side, location: string, depth: number, pairs: Set<string>): void {
  if (depth > schemaDepth) return;
  const oldRefs: string[] = [];
  const newRefs: string[] = [];
  const a = follow(ctx.oldDoc, before, oldRefs);
  const b = follow(ctx.newDoc, after, newRefs);
  if (!a || !b) return;
  if (oldRefs.length > 0 || newRefs.length > 0) {
    const pair = `${oldRefs.join(">")}|${newRefs.join(">")}`;
    if (pairs.has(pair)) return;
    pairs = new Set(pairs).add(pair);
  }
  const add = (severity: Severity, rule: string, message: string) => ctx.add(severity, rule, location, message);
  const request = side === "request";

  const oldTypes = typesOf(a);
  const newTypes = typesOf(b);
  if (oldTypes && newTypes) {
    const narrowed = oldTypes.some((t) => t !== "null" && !accepts(newTypes, t));
    const widened = newTypes.some((t) => t !== "null" && !accepts(oldTypes, t));
    if (request ? narrowed : widened) add("breaking", `${side}-type-changed`, texts.typeChanged(oldTypes.join(" or "), newTypes.join(" or ")));
  }
  if (request && isNullable(a) && !isNullable(b)) add("breaking", "request-null-not-allowed", texts.noNull);
  if (!request && !isNullable(a) && isNullable(b)) add("warning", "response-became-nullable", texts.mayBeNull);

  const oldEnum = Array.isArray(a.enum) ? a.enum : undefined;
  const newEnum = Array.isArray(b.enum) ? b.enum : undefined;
  if (request && !oldEnum && newEnum) add("breaking", "request-enum-added", texts.onlyAccepts(valuesText(newEnum)));
  if (!request && oldEnum && !newEnum) add("warning", "response-enum-removed", texts.noLongerLimited);
  if (oldEnum && newEnum) {
    const removed = oldEnum.filter((v) => !newEnum.some((w) => sameJson(v, w)));
    const added = newEnum.filter((v) => !oldEnum.some((w) => sameJson(v, w)));
    if (removed.length > 0) {
      if (request) add("breaking", "request-enum-value-removed", texts.noLongerAccepts(valuesText(removed)));
      else add("info", "response-enum-value-removed", texts.noLongerReturns(valuesText(removed)));
    }
    if (added.length > 0) {
      if (request) add("info", "request-enum-value-added", texts.nowAlsoAccepts(valuesText(added)));
      else add("warning", "response-enum-value-added", texts.mayReturn(valuesText(added)));
    }
  }
  if (typeof a.format === "string" && typeof b.format === "string" && a.format !== b.format) {
    add(request ? "breaking" : "warning", `${side}-format-changed`, texts.formatChanged(a.format, b.format));
  }
  if (request && typeof b.pattern === "string" && b.pattern !== a.pattern) add("breaking", "request-pattern-changed", texts.mustMatch(b.pattern));

  for (const key of [...lowerLimits, ...upperLimits]) {
    const was = limitOf(a, key);
    const now = limitOf(b, key);
    if (was === now) continue;
    const lower = lowerLimits.includes(key);
    // Tighter: a lower bound added or raised, an upper bound added or lowered.
    const tighter = now !== undefined && (was === undefined || (lower ? now > was : now < was));
    const message = was === undefined ? texts.limitAdded(key, String(now)) : texts.limitChanged(key, String(was), now === undefined ? texts.none : String(now));
    if (request && tighter) add("breaking", "request-limit-tightened", message);
    if (!request && !tighter) add("warning", "response-limit-relaxed", message);
  }

  for (const combinator of ["oneOf", "anyOf"]) {
    const oldNames = variantNames(ctx.oldDoc, a[combinator]);
    const newNames = variantNames(ctx.newDoc, b[combinator]);
    if (request) {
      const removed = oldNames.filter((n) => !newNames.includes(n));
      if (removed.length > 0 && newNames.length > 0) add("breaking", "request-variant-removed", texts.noLongerAccepts(removed.join(", ")));
    } else {
      const added = newNames.filter((n) => !oldNames.includes(n));
      if (added.length > 0 && oldNames.length > 0) add("warning", "response-variant-added", texts.mayReturn(added.join(", ")));
    }
  }

  const was = members(ctx.oldDoc, a);
  const now = members(ctx.newDoc, b);
  const child = (name: string) => `${location}.${name}`;
  for (const [name, schema] of was.properties) {
    if (hidden(ctx.oldDoc, schema, side)) continue;
    const loc = child(name);
    if (!now.properties.has(name)) {
      if (!request) ctx.add("breaking", "response-property-removed", loc, texts.removedFromResponse);
      else if (b.additionalProperties === false) ctx.add("breaking", "request-property-removed", loc, texts.removedClosed);
      else ctx.add("warning", "request-property-removed", loc, texts.removedFromRequest);
      continue;
    }
    if (!request && was.required.has(name) && !now.required.has(name)) ctx.add("breaking", "response-property-no-longer-required", loc, texts.notAlwaysReturned);
    if (request && !was.required.has(name) && now.required.has(name)) ctx.add("breaking", "request-property-required", loc, texts.nowRequired);
    compareSchemas(ctx, schema, now.properties.get(name), side, loc, depth + 1, pairs);
  }
  for (const [name, schema] of now.properties) {
    if (was.properties.has(name) || hidden(ctx.newDoc, schema, side)) continue;
    if (request && now.required.has(name)) ctx.add("breaking", "request-property-added-required", child(name), texts.newRequiredField);
    else ctx.add("info", `${side}-property-added`, child(name), texts.newField);
  }
  if (request && a.additionalProperties !== false && b.additionalProperties === false) add("warning", "request-additional-properties-closed", texts.closed);
  if (a.items !== undefined && b.items !== undefined) compareSchemas(ctx, a.items, b.items, side, `${location}[]`, depth + 1, pairs);
}

function securityText(requirement: string[]): string {
  return requirement.join(" and ");
}

function compareOperation(ctx: Context, before: Operation, after: Operation): void {
  const op = (severity: Severity, rule: string, location: string, message: string) => ctx.add(severity, rule, location, message);
  if (!before.deprecated && after.deprecated) op("warning", "operation-deprecated", "", texts.nowDeprecated);

  for (const requirement of after.security) {
    const met = requirement.length === 0 || before.security.some((old) => requirement.every((scheme) => old.includes(scheme)));
    if (!met) {
      const was = before.security.filter((r) => r.length > 0).map(securityText).join(" or ");
      op("breaking", "security-added", "", texts.nowRequires(securityText(requirement), was));
    }
  }

  for (const [key, p] of before.parameters) {
    const location = `${p.in} parameter ${p.name}`;
    const next = after.parameters.get(key);
    if (!next) {
      op(p.in === "path" ? "breaking" : "warning", "parameter-removed", location, texts.removed);
      continue;
    }
    if (!p.required && next.required) op("breaking", "parameter-required", location, texts.nowRequired);
    compareSchemas(ctx, p.schema, next.schema, "request", location, 0, new Set());
  }
  for (const [key, p] of after.parameters) {
    if (before.parameters.has(key)) continue;
    const location = `${p.in} parameter ${p.name}`;
    if (p.required) op("breaking", "parameter-added-required", location, texts.newRequiredParameter);
    else op("info", "parameter-added", location, texts.newOptionalParameter);
  }

  const body = "request body";
  if (before.body && !after.body) op("warning", "request-body-removed", body, texts.removed);
  if (!before.body && after.body) {
    if (after.body.required) op("breaking", "request-body-added-required", body, texts.newRequiredBody);
    else op("info", "request-body-added", body, texts.newOptionalBody);
  }
  if (before.body && after.body) {
    if (!before.body.required && after.body.required) op("breaking", "request-body-required", body, texts.nowRequired);
    for (const [type, schema] of before.body.content) {
      if (!after.body.content.has(type)) op("breaking", "request-media-type-removed", body, texts.noLongerAccepts(type));
      else compareSchemas(ctx, schema, after.body.content.get(type), "request", body, 0, new Set());
    }
    for (const type of after.body.content.keys()) if (!before.body.content.has(type)) op("info", "request-media-type-added", body, texts.nowAlsoAccepts(type));
  }

  for (const [key, response] of before.responses) {
    const location = `response ${key === "DEFAULT" ? "default" : key}`;
    const next = after.responses.get(key);
    if (!next) {
      op(key.startsWith("2") ? "breaking" : "warning", "response-removed", location, texts.removed);
      continue;
    }
    for (const [type, schema] of response.content) {
      if (!next.content.has(type)) op("breaking", "response-media-type-removed", location, texts.noLongerReturns(type));
      else compareSchemas(ctx, schema, next.content.get(type), "response", `${location} body`, 0, new Set());
    }
    for (const [name, header] of response.headers) {
      if (!header.required) continue;
      const now = next.headers.get(name);
      const at = `${location} header ${header.name}`;
      if (!now) op("breaking", "response-header-removed", at, texts.removed);
      else if (!now.required) op("breaking", "response-header-removed", at, texts.notAlwaysReturned);
    }
  }
  for (const key of after.responses.keys()) {
    if (before.responses.has(key)) continue;
    const location = `response ${key === "DEFAULT" ? "default" : key}`;
    op(key.startsWith("2") || key === "DEFAULT" ? "info" : "warning", "response-added", location, texts.newResponse);
  }
}

function infoOf(doc: JsonObject): { title: string; version: string } {
  const info = isPlainObject(doc.info) ? doc.info : {};
  return { title: typeof info.title === "string" ? info.title : "", version: typeof info.version === "string" ? info.version : "" };
}

const severityOrder: Record<Severity, number> = { breaking: 0, warning: 1, info: 2 };

export function compareContracts(oldDoc: unknown, newDoc: unknown): { report: ChangeReport } | { error: string } {
  if (!documentKind(oldDoc)) return { error: texts.oldNotOpenApi };
  if (!documentKind(newDoc)) return { error: texts.newNotOpenApi };
  const before = oldDoc as JsonObject;
  const after = newDoc as JsonObject;
  const changes: Change[] = [];
  const seen = new Set<string>();
  const ctxFor = (operation: string): Context => ({
    oldDoc: before,
    newDoc: after,
    operation,
    add(severity, rule, location, message) {
      const key = JSON.stringify([operation, location, rule, message]);
      if (seen.has(key)) return;
      seen.add(key);
      changes.push({ severity, rule, operation, location, message });
    },
  });
  const oldOps = operationsOf(before);
  const newOps = operationsOf(after);
  for (const [key, op] of oldOps) {
    const next = newOps.get(key);
    if (!next) ctxFor(op.label).add(op.deprecated ? "warning" : "breaking", "operation-removed", "", op.deprecated ? texts.removedDeprecated : texts.removed);
    else compareOperation(ctxFor(next.label), op, next);
  }
  for (const [key, op] of newOps) if (!oldOps.has(key)) ctxFor(op.label).add("info", "operation-added", "", texts.newOperation);

  const sorted = changes
    .map((change, i) => ({ change, i }))
    .sort((x, y) => severityOrder[x.change.severity] - severityOrder[y.change.severity] || compareText(x.change.operation, y.change.operation) || x.i - y.i)
    .map((e) => e.change);
  const count = (s: Severity) => sorted.filter((c) => c.severity === s).length;
  return {
    report: { before: infoOf(before), after: infoOf(after), changes: sorted, summary: { breaking: count("breaking"), warning: count("warning"), info: count("info") } },
  };
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
