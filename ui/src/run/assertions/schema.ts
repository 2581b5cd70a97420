// The JSON schema subset of assertions: type, enum, const, text lengths and pattern, number bounds,
// list sizes and items, required, properties and additionalProperties false; the first failure wins.
import { schemaTexts as texts } from "../strings";
import { hasOwn, isPlainObject, sameJson, typeName } from "./values";

function numberKeyword(schema: Record<string, unknown>, key: string): number | undefined {
  const value = schema[key];
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function typeFits(value: unknown, type: unknown): boolean {
  if (type === "integer") return typeof value === "number" && Number.isInteger(value);
  return typeName(value) === type;
}

function check(value: unknown, schema: unknown, loc: string): string | null {
  if (schema === false) return texts.notAllowed(loc);
  if (!isPlainObject(schema)) return null;

  if (typeof schema.type === "string" || Array.isArray(schema.type)) {
    const types = (Array.isArray(schema.type) ? schema.type : [schema.type]).map(String);
    if (!types.some((type) => typeFits(value, type))) return texts.wrongType(loc, types, typeName(value));
  }
  if (Array.isArray(schema.enum) && !schema.enum.some((allowed) => sameJson(allowed, value))) return texts.notInEnum(loc);
  if (hasOwn(schema, "const") && !sameJson(schema.const, value)) return texts.notConst(loc, JSON.stringify(schema.const) ?? "null");

  if (typeof value === "string") {
    const length = [...value].length;
    const minLength = numberKeyword(schema, "minLength");
    if (minLength !== undefined && length < minLength) return texts.tooShort(loc, minLength);
    const maxLength = numberKeyword(schema, "maxLength");
    if (maxLength !== undefined && length > maxLength) return texts.tooLong(loc, maxLength);
    if (typeof schema.pattern === "string") {
      let pattern: RegExp;
      try {
        pattern = new RegExp(schema.pattern);
      } catch {
        return texts.badPattern(loc);
      }
      if (!pattern.test(value)) return texts.noMatch(loc, schema.pattern);
    }
  }

  if (typeof value === "number") {
    const minimum = numberKeyword(schema, "minimum");
    if (minimum !== undefined && value < minimum) return texts.belowMinimum(loc, minimum);
    const maximum = numberKeyword(schema, "maximum");
    if (maximum !== undefined && value > maximum) return texts.aboveMaximum(loc, maximum);
  }

  if (Array.isArray(value)) {
    const minItems = numberKeyword(schema, "minItems");
    if (minItems !== undefined && value.length < minItems) return texts.tooFewItems(loc, minItems);
    const maxItems = numberKeyword(schema, "maxItems");
    if (maxItems !== undefined && value.length > maxItems) return texts.tooManyItems(loc, maxItems);
    if (hasOwn(schema, "items") && !Array.isArray(schema.items)) {
      for (let i = 0; i < value.length; i++) {
        const failure = check(value[i], schema.items, `${loc}[${i}]`);
        if (failure !== null) return failure;
      }
    }
  }

  if (isPlainObject(value)) {
    if (Array.isArray(schema.required)) {
      for (const key of schema.required) {
        if (typeof key === "string" && !hasOwn(value, key)) return texts.required(loc, key);
      }
    }
    const properties = isPlainObject(schema.properties) ? schema.properties : {};
    for (const key of Object.keys(properties)) {
      if (!hasOwn(value, key)) continue;
      const failure = check(value[key], properties[key], `${loc}.${key}`);
      if (failure !== null) return failure;
    }
    if (schema.additionalProperties === false) {
      const extra = Object.keys(value).find((key) => !hasOwn(properties, key));
      if (extra !== undefined) return texts.notAllowed(`${loc}.${extra}`);
    }
  }
  return null;
}

/** The first failure of `value` against `schema` as a sentence, or null when it passes. */
export function checkSchema(value: unknown, schema: unknown): string | null {
  return check(value, schema, "$");
}
