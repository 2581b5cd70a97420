// The response schema validator: every problem of a JSON value against an OpenAPI schema, with its
// location ("$.items[0]['a b']"), at most 21 problems and 64 levels of nesting.
import { hasOwn, isPlainObject, sameJson } from "../assertions/values";
import { pointer } from "./document";
import { schemaTexts as texts } from "./strings";

export const problemLimit = 20;
export const depthLimit = 64;

const identifier = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

export function childLocation(loc: string, key: string | number): string {
  if (typeof key === "number") return `${loc}[${key}]`;
  return identifier.test(key) ? `${loc}.${key}` : `${loc}['${key.replace(/'/g, "\\'")}']`;
}

/** The value's JSON text, cut to 39 characters and "…" when longer than 40. */
export function valueText(value: unknown): string {
  let text: string;
  try {
    text = JSON.stringify(value) ?? "null";
  } catch {
    // A value nested too deep for the text form.
    text = Array.isArray(value) ? "[…]" : "{…}";
  }
  const points = [...text];
  return points.length > 40 ? `${points.slice(0, 39).join("")}…` : text;
}

function jsonType(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  if (typeof value === "number") return Number.isInteger(value) ? "integer" : "number";
  return typeof value;
}

function numberOf(schema: Record<string, unknown>, key: string): number | undefined {
  const value = schema[key];
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function compiled(pattern: string): RegExp | undefined {
  try {
    return new RegExp(pattern, "u");
  } catch {
    return undefined;
  }
}

const formats: Record<string, RegExp> = {
  "date-time": /^\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$/,
  date: /^\d{4}-\d{2}-\d{2}$/,
  uuid: /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/,
  email: /^[^\s@]+@[^\s@]+\.[^\s@]+$/,
};

function formatFits(format: string, text: string): boolean {
  if (format === "ipv4") {
    const parts = text.split(".");
    return parts.length === 4 && parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255);
  }
  const rule = formats[format];
  return rule === undefined || rule.test(text);
}

function jsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? "null";
  } catch {
    return "";
  }
}

interface Walk {
  root: unknown;
  problems: string[];
}

function full(walk: Walk): boolean {
  return walk.problems.length > problemLimit;
}

function add(walk: Walk, problem: string): void {
  if (!full(walk)) walk.problems.push(problem);
}

/** Problems of `value` against `schema` alone, in a list of its own. */
function trial(walk: Walk, value: unknown, schema: unknown, loc: string, depth: number, refs: ReadonlySet<string>): string[] {
  const own: Walk = { root: walk.root, problems: [] };
  check(own, value, schema, loc, depth, refs);
  return own.problems;
}

function hint(alternatives: string[][]): string {
  let best: string[] | undefined;
  for (const problems of alternatives) if (problems.length > 0 && (best === undefined || problems.length < best.length)) best = problems;
  return best ? texts.hint(best[0].replace(/\.$/, "")) : "";
}

function isWriteOnly(walk: Walk, schema: unknown): boolean {
  let at = schema;
  const seen = new Set<string>();
  while (isPlainObject(at) && typeof at.$ref === "string" && !seen.has(at.$ref)) {
    if (at.writeOnly === true) return true;
    seen.add(at.$ref);
    at = pointer(walk.root, at.$ref);
  }
  return isPlainObject(at) && at.writeOnly === true;
}

function discriminated(walk: Walk, value: unknown, schema: Record<string, unknown>): unknown {
  const discriminator = schema.discriminator;
  if (!isPlainObject(discriminator) || typeof discriminator.propertyName !== "string" || !isPlainObject(value)) return undefined;
  const tag = value[discriminator.propertyName];
  if (typeof tag !== "string") return undefined;
  const mapping = isPlainObject(discriminator.mapping) ? discriminator.mapping : {};
  if (typeof mapping[tag] === "string") {
    const target = mapping[tag] as string;
    return { $ref: target.startsWith("#") ? target : `#/components/schemas/${target}` };
  }
  const listed = (schema.oneOf as unknown[]).find((s) => isPlainObject(s) && typeof s.$ref === "string" && s.$ref.split("/").pop() === tag);
  return listed;
}

function check(walk: Walk, value: unknown, schema: unknown, loc: string, depth: number, refs: ReadonlySet<string>): void {
  if (full(walk) || depth > depthLimit) return;
  if (schema === false) return add(walk, texts.notAllowed(loc));
  if (!isPlainObject(schema)) return;
  const nullable = schema.nullable === true || schema["x-nullable"] === true;
  if (value === null && nullable) return;

  if (typeof schema.$ref === "string") {
    const ref = schema.$ref;
    // A loop through references, or a reference outside the document, accepts anything.
    if (!refs.has(ref) && ref.startsWith("#/")) {
      const chain = new Set(refs).add(ref);
      check(walk, value, pointer(walk.root, ref), loc, depth, chain);
    }
  }

  if (schema.type !== undefined) {
    const types = (Array.isArray(schema.type) ? schema.type : [schema.type]).map(String);
    const type = jsonType(value);
    if (!types.some((t) => t === type || (t === "number" && type === "integer"))) return add(walk, texts.wrongType(loc, types, nullable, type));
  }
  if (Array.isArray(schema.enum) && !schema.enum.some((allowed) => sameJson(allowed, value))) {
    add(walk, texts.notInEnum(loc, valueText(value), schema.enum.slice(0, 6).map(valueText), schema.enum.length > 6));
  }
  if (hasOwn(schema, "const") && !sameJson(schema.const, value)) add(walk, texts.notConst(loc, valueText(schema.const)));

  if (typeof value === "string") checkText(walk, value, schema, loc);
  else if (typeof value === "number") checkNumber(walk, value, schema, loc);
  else if (Array.isArray(value)) checkList(walk, value, schema, loc, depth);
  else if (isPlainObject(value)) checkObject(walk, value, schema, loc, depth);

  checkCombinations(walk, value, schema, loc, depth, refs);
}

function checkText(walk: Walk, value: string, schema: Record<string, unknown>, loc: string): void {
  const length = [...value].length;
  const minLength = numberOf(schema, "minLength");
  if (minLength !== undefined && length < minLength) add(walk, texts.tooShort(loc, minLength));
  const maxLength = numberOf(schema, "maxLength");
  if (maxLength !== undefined && length > maxLength) add(walk, texts.tooLong(loc, maxLength));
  if (typeof schema.pattern === "string") {
    const pattern = compiled(schema.pattern);
    if (pattern && !pattern.test(value)) add(walk, texts.noMatch(loc, schema.pattern));
  }
  if (typeof schema.format === "string" && !formatFits(schema.format, value)) add(walk, texts.badFormat(loc, schema.format, valueText(value)));
}

function checkNumber(walk: Walk, x: number, schema: Record<string, unknown>, loc: string): void {
  const shown = String(x);
  const minimum = numberOf(schema, "minimum");
  if (minimum !== undefined && (schema.exclusiveMinimum === true ? x <= minimum : x < minimum)) add(walk, texts.belowMinimum(loc, shown, String(minimum)));
  const maximum = numberOf(schema, "maximum");
  if (maximum !== undefined && (schema.exclusiveMaximum === true ? x >= maximum : x > maximum)) add(walk, texts.aboveMaximum(loc, shown, String(maximum)));
  const above = numberOf(schema, "exclusiveMinimum");
  if (above !== undefined && x <= above) add(walk, texts.notAbove(loc, shown, String(above)));
  const below = numberOf(schema, "exclusiveMaximum");
  if (below !== undefined && x >= below) add(walk, texts.notBelow(loc, shown, String(below)));
  const multipleOf = numberOf(schema, "multipleOf");
  if (multipleOf !== undefined && multipleOf > 0) {
    const quotient = x / multipleOf;
    if (Math.abs(quotient - Math.round(quotient)) > 1e-9) add(walk, texts.notMultiple(loc, String(multipleOf)));
  }
  if (schema.format === "int32" && (x < -2147483648 || x > 2147483647)) add(walk, texts.notInt32(loc));
}

function checkList(walk: Walk, value: unknown[], schema: Record<string, unknown>, loc: string, depth: number): void {
  const minItems = numberOf(schema, "minItems");
  if (minItems !== undefined && value.length < minItems) add(walk, texts.fewItems(loc, value.length, minItems));
  const maxItems = numberOf(schema, "maxItems");
  if (maxItems !== undefined && value.length > maxItems) add(walk, texts.manyItems(loc, value.length, maxItems));
  if (schema.uniqueItems === true && new Set(value.map(jsonText)).size < value.length) add(walk, texts.duplicateItems(loc));
  const prefix = Array.isArray(schema.prefixItems) ? schema.prefixItems : [];
  for (let i = 0; i < value.length && !full(walk); i++) {
    const itemSchema = i < prefix.length ? prefix[i] : schema.items;
    if (itemSchema !== undefined) check(walk, value[i], itemSchema, childLocation(loc, i), depth + 1, new Set());
  }
}

function checkObject(walk: Walk, value: Record<string, unknown>, schema: Record<string, unknown>, loc: string, depth: number): void {
  const properties = isPlainObject(schema.properties) ? schema.properties : {};
  if (Array.isArray(schema.required)) {
    for (const key of schema.required) {
      if (typeof key !== "string" || hasOwn(value, key)) continue;
      if (hasOwn(properties, key) && isWriteOnly(walk, properties[key])) continue;
      add(walk, texts.missing(childLocation(loc, key)));
    }
  }
  const count = Object.keys(value).length;
  const minProperties = numberOf(schema, "minProperties");
  if (minProperties !== undefined && count < minProperties) add(walk, texts.fewProperties(loc, minProperties));
  const maxProperties = numberOf(schema, "maxProperties");
  if (maxProperties !== undefined && count > maxProperties) add(walk, texts.manyProperties(loc, maxProperties));
  const patterns = Object.entries(isPlainObject(schema.patternProperties) ? schema.patternProperties : {})
    .map(([source, s]) => ({ rule: compiled(source), schema: s }))
    .filter((p): p is { rule: RegExp; schema: unknown } => p.rule !== undefined);
  for (const [key, member] of Object.entries(value)) {
    if (full(walk)) return;
    const child = childLocation(loc, key);
    if (hasOwn(properties, key)) {
      if (isWriteOnly(walk, properties[key])) add(walk, texts.writeOnly(child));
      else check(walk, member, properties[key], child, depth + 1, new Set());
      continue;
    }
    const matching = patterns.filter((p) => p.rule.test(key));
    if (matching.length > 0) {
      for (const p of matching) check(walk, member, p.schema, child, depth + 1, new Set());
      continue;
    }
    // Beside allOf the listed properties live in the parts, so "false" here would refuse them.
    if (schema.additionalProperties === false) {
      if (!Array.isArray(schema.allOf)) add(walk, texts.additional(child));
    } else if (isPlainObject(schema.additionalProperties)) check(walk, member, schema.additionalProperties, child, depth + 1, new Set());
  }
}

function checkCombinations(walk: Walk, value: unknown, schema: Record<string, unknown>, loc: string, depth: number, refs: ReadonlySet<string>): void {
  if (Array.isArray(schema.allOf)) for (const part of schema.allOf) check(walk, value, part, loc, depth, refs);
  if (Array.isArray(schema.anyOf) && schema.anyOf.length > 0) {
    const tried = [];
    let matched = false;
    for (const part of schema.anyOf) {
      const problems = trial(walk, value, part, loc, depth, refs);
      if (problems.length === 0) {
        matched = true;
        break;
      }
      tried.push(problems);
    }
    if (!matched) add(walk, texts.noAnyOf(loc, hint(tried)));
  }
  if (Array.isArray(schema.oneOf) && schema.oneOf.length > 0) {
    const direct = discriminated(walk, value, schema);
    if (direct !== undefined) check(walk, value, direct, loc, depth, refs);
    else {
      const tried = schema.oneOf.map((part) => trial(walk, value, part, loc, depth, refs));
      const matches = tried.filter((p) => p.length === 0).length;
      if (matches === 0) add(walk, texts.noOneOf(loc, hint(tried)));
      else if (matches > 1) add(walk, texts.manyOneOf(loc, matches));
    }
  }
  if (schema.not !== undefined && trial(walk, value, schema.not, loc, depth, refs).length === 0) add(walk, texts.not(loc));
}

/** Problems of `value` against `schema`, references read in `root`; empty when it matches. */
export function validateSchema(value: unknown, schema: unknown, root: unknown): string[] {
  const walk: Walk = { root, problems: [] };
  check(walk, value, schema, "$", 0, new Set());
  return walk.problems;
}
