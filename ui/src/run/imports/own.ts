// The program's own export read back: records without their required texts are left out, the rest
// take their defaults, settings are brought to the current shape and environment names made unique.
import {
  normalizeExamples,
  protocolLabel,
  readRequestSettings,
  readScopeSettings,
  writeRequestSettings,
  writeScopeSettings,
} from "../../requests/model";
import { isObject, type JsonObject } from "../../requests/model/json-values";
import { protocolEnumName } from "./build";
import {
  collectionExportKind,
  ImportError,
  type CollectionExport,
  type ExportEnvironment,
  type ExportFolder,
  type ExportRequest,
  type ExportVariable,
} from "./records";
import { itemText, ownText } from "./strings";
import type { CollectionRead, ReadContext } from "./reader";

const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const integer = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 0);

/** Any stored value as text: null and missing are empty, objects their JSON. */
export function valueText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export function readOwnFormat(value: unknown, context: ReadContext): CollectionRead {
  if (!isObject(value)) throw new ImportError(ownText.notObject);
  if (value.kind !== undefined && value.kind !== collectionExportKind) {
    throw new ImportError(ownText.unsupportedKind(valueText(value.kind)));
  }
  const collection = isObject(value.collection) ? value.collection : {};
  if (typeof collection.name !== "string") throw new ImportError(ownText.noCollectionName);
  const warnings: string[] = [];

  const folders: ExportFolder[] = [];
  let droppedFolders = 0;
  for (const entry of Array.isArray(value.folders) ? value.folders : []) {
    if (!isObject(entry) || typeof entry.id !== "string" || typeof entry.name !== "string") {
      droppedFolders += 1;
      continue;
    }
    folders.push({
      id: entry.id,
      name: entry.name,
      parentId: text(entry.parentId),
      sortOrder: integer(entry.sortOrder),
      settingsJson: writeScopeSettings(readScopeSettings(text(entry.settingsJson))),
    });
  }
  if (droppedFolders > 0) warnings.push(ownText.droppedFolders(droppedFolders));

  const requests: ExportRequest[] = [];
  let droppedRequests = 0;
  for (const entry of Array.isArray(value.requests) ? value.requests : []) {
    if (!isObject(entry) || typeof entry.name !== "string") {
      droppedRequests += 1;
      continue;
    }
    requests.push(readRequest(entry, entry.name, warnings));
  }
  if (droppedRequests > 0) warnings.push(ownText.droppedRequests(droppedRequests));

  const payload: CollectionExport = {
    kind: collectionExportKind,
    version: 1,
    exportedAt: text(value.exportedAt, context.now.toISOString()),
    collection: {
      name: collection.name,
      description: text(collection.description),
      settingsJson: writeScopeSettings(readScopeSettings(text(collection.settingsJson))),
    },
    folders,
    requests,
  };
  const environments = readEnvironments(value.environments, warnings);
  if (environments.length > 0) payload.environments = environments;
  return { payload, warnings, environments: environments.length > 0 ? environments : undefined };
}

function readRequest(entry: JsonObject, name: string, warnings: string[]): ExportRequest {
  const request: ExportRequest = {
    name,
    folderId: text(entry.folderId),
    sortOrder: integer(entry.sortOrder),
    method: text(entry.method),
    protocol: protocolEnumName(protocolLabel(entry.protocol)),
    url: text(entry.url),
    body: text(entry.body),
    docsMarkdown: text(entry.docsMarkdown),
    settingsJson: writeRequestSettings(readRequestSettings(text(entry.settingsJson))),
  };
  if (Array.isArray(entry.examples)) {
    const examples = normalizeExamples(
      entry.examples.filter(isObject).map((example) => ({ ...pick(example), isDefault: example.isDefault === true })),
      itemText.request(name),
      warnings,
    );
    if (examples.length > 0) request.examples = examples;
  }
  return request;
}

// Only the example's own fields go on; nothing else of the imported object is copied.
function pick(example: JsonObject) {
  return { name: example.name, statusCode: example.statusCode, headers: example.headers, body: example.body };
}

function readEnvironments(value: unknown, warnings: string[]): ExportEnvironment[] {
  const environments: ExportEnvironment[] = [];
  let emptySecrets = 0;
  for (const entry of Array.isArray(value) ? value : []) {
    if (!isObject(entry) || typeof entry.name !== "string" || !Array.isArray(entry.variables)) continue;
    const variables: ExportVariable[] = [];
    for (const variable of entry.variables) {
      if (!isObject(variable) || typeof variable.key !== "string" || variable.key.trim() === "") continue;
      const item: ExportVariable = { key: variable.key, value: valueText(variable.value), isSecret: variable.isSecret === true };
      if (item.isSecret && item.value === "") emptySecrets += 1;
      variables.push(item);
    }
    const environment: ExportEnvironment = { name: entry.name, variables };
    if (typeof entry.group === "string" && entry.group !== "") environment.group = entry.group;
    environments.push(environment);
  }
  uniqueEnvironmentNames(environments);
  if (emptySecrets > 0) warnings.push(ownText.emptySecrets(emptySecrets));
  return environments;
}

/** Names that repeat (any case) take their group, "{name} ({group})"; any clash left gets " 2", " 3", … */
export function uniqueEnvironmentNames(environments: ExportEnvironment[]): void {
  const counts = new Map<string, number>();
  for (const environment of environments) {
    const key = environment.name.toLowerCase();
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  for (const environment of environments) {
    if ((counts.get(environment.name.toLowerCase()) ?? 0) > 1 && environment.group !== undefined) {
      environment.name = `${environment.name} (${environment.group})`;
    }
  }
  const taken = new Set<string>();
  for (const environment of environments) {
    let name = environment.name;
    for (let n = 2; taken.has(name.toLowerCase()); n += 1) name = `${environment.name} ${n}`;
    environment.name = name;
    taken.add(name.toLowerCase());
  }
}
