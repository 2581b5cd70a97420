// The shapes by which a parsed file is recognised, one predicate per format. They look only at
// the keys that tell the formats apart; the readers check the rest.
import { isObject, type JsonObject } from "../../requests/model/json-values";
import { documentKind } from "../contract/document";

const isList = Array.isArray;
const isText = (value: unknown): value is string => typeof value === "string";

// The published collection schema lives on these hosts.
const postmanSchemaHosts = ["schema.getpostman.com", "schema.postman.com"];
const insomniaV5Type = /^(collection|spec)\.insomnia\.rest\/5(\..*)?$/;

function thunderMarker(value: JsonObject): boolean {
  return isText(value.clientName) && value.clientName.toLowerCase() === "thunder client";
}

export function isThunderEnvironment(value: unknown): boolean {
  return (
    isObject(value) &&
    isText(value.environmentName) &&
    isList(value.variables) &&
    (thunderMarker(value) || value.requests === undefined)
  );
}

export function isThunderCollection(value: unknown): boolean {
  if (!isObject(value) || !isList(value.requests)) return false;
  if (thunderMarker(value)) return true;
  return isText(value.collectionName) && value.requests.every((request) => isObject(request) && request.colId !== undefined);
}

export function isPostmanEnvironment(value: unknown): boolean {
  return (
    isObject(value) &&
    isList(value.values) &&
    isText(value.name) &&
    (value._postman_variable_scope === undefined || value._postman_variable_scope === "environment")
  );
}

function hoppscotchEnvironmentShape(value: unknown): value is JsonObject {
  return (
    isObject(value) &&
    isList(value.variables) &&
    value.variables.every((variable) => isObject(variable) && isText(variable.key)) &&
    value.folders === undefined &&
    value.values === undefined &&
    value.kind === undefined
  );
}

export function isHoppscotchEnvironment(value: unknown): boolean {
  if (isList(value)) return value.length > 0 && value.every(hoppscotchEnvironmentShape);
  return hoppscotchEnvironmentShape(value) && (value.v !== undefined || value.name !== undefined || value.id !== undefined);
}

function hoppscotchCollectionShape(value: unknown): boolean {
  return (
    isObject(value) &&
    isList(value.folders) &&
    isList(value.requests) &&
    value.kind === undefined &&
    (value.v !== undefined || isText(value.name))
  );
}

export function isHoppscotchCollection(value: unknown): boolean {
  if (isList(value)) return value.length > 0 && value.every(hoppscotchCollectionShape);
  return hoppscotchCollectionShape(value);
}

function mentionsPostman(text: string): boolean {
  const lower = text.toLowerCase();
  return postmanSchemaHosts.some((host) => lower.includes(host)) || lower.includes("postman");
}

export function isPostmanCollection(value: unknown): boolean {
  if (!isObject(value) || !isObject(value.info) || !isList(value.item)) return false;
  const info = value.info;
  return (isText(info.schema) && mentionsPostman(info.schema)) || isText(info._postman_id);
}

export function isInsomniaV4(value: unknown): boolean {
  return isObject(value) && value._type === "export" && value.__export_format === 4 && isList(value.resources);
}

export function isInsomniaV5(value: unknown): boolean {
  return (
    isObject(value) &&
    isText(value.type) &&
    insomniaV5Type.test(value.type) &&
    (value.collection === undefined || isList(value.collection))
  );
}

export function isHar(value: unknown): boolean {
  return isObject(value) && isObject(value.log) && isList(value.log.entries);
}

export function isOpenApi(value: unknown): boolean {
  return documentKind(value) !== undefined;
}

/** A single "collection" key holding a Postman collection, or "environment" holding a Postman
 *  environment, is the export inside a wrapper. */
export function unwrap(value: unknown): unknown {
  if (!isObject(value)) return value;
  const keys = Object.keys(value);
  if (keys.length !== 1) return value;
  if (keys[0] === "collection" && isPostmanCollection(value.collection)) return value.collection;
  if (keys[0] === "environment" && isPostmanEnvironment(value.environment)) return value.environment;
  return value;
}
