// The reader: a set of collection files back into a snapshot. It never fails: damaged files become
// warnings and missing values take defaults. Reading for sync makes ids that every computer agrees
// on and refuses a set with unreadable files, where going on would lose data.
import { v5 as uuidV5, v7 as uuidV7 } from "uuid";
import { protocolLabel } from "../../requests/model/protocol";
import type {
  CollectionRecord,
  CollectionSnapshot,
  EnvironmentRecord,
  EnvironmentVariable,
  FileSet,
  FolderRecord,
  FormatWarning,
  RequestRecord,
  Settings,
} from "./records";
import { compareCodeUnits, isMapping, parseYaml } from "./yamlText";
import { defaultCollectionName, missingFileMessage, notMappingMessage, remoteInvalidMessage } from "./strings";

export interface ReadOptions {
  /** Maker of the id of a record that has none, given the path it is made for; default a new v7 UUID. */
  makeId?: (path: string) => string;
}

export interface ReadResult {
  snapshot: CollectionSnapshot;
  warnings: FormatWarning[];
}

type Fields = Record<string, unknown>;

/** Texts stay, numbers and booleans become their text, anything else is "". */
function text(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

function order(value: unknown): number {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : 0;
  return Number.isFinite(number) ? number : 0;
}

function settings(value: unknown): Settings {
  return isMapping(value) ? value : {};
}

function field(fields: Fields | undefined, key: string): unknown {
  return fields !== undefined && Object.hasOwn(fields, key) ? fields[key] : undefined;
}

function nameOr(value: unknown, fallback: string): string {
  const name = text(value);
  return name === "" ? fallback : name;
}

function parentDirectory(directory: string): string {
  const slash = directory.lastIndexOf("/");
  return slash < 0 ? "" : directory.slice(0, slash);
}

function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

const reservedTop = new Set(["environments", ".quelvar"]);

function isEnvironmentPath(path: string): boolean {
  const segments = path.split("/");
  return segments.length === 2 && segments[0] === "environments" && segments[1].endsWith(".env.yaml");
}

export function readFileSet(files: FileSet, options: ReadOptions = {}): ReadResult {
  return readPaths(files, Object.keys(files), options);
}

function readPaths(files: FileSet, listed: readonly string[], options: ReadOptions): ReadResult {
  const warnings: FormatWarning[] = [];
  const makeId = options.makeId ?? (() => uuidV7());
  const idOf = (value: unknown, path: string): string => {
    const id = text(value).trim();
    if (id !== "") return id;
    const made = makeId(path);
    warnings.push({ kind: "id-generated", path, id: made });
    return made;
  };
  const parse = (path: string): Fields | undefined => {
    const parsed = parseYaml(files[path]);
    if (!parsed.ok) {
      warnings.push({ kind: "invalid-file", path, message: parsed.message });
      return undefined;
    }
    if (!isMapping(parsed.value)) {
      warnings.push({ kind: "invalid-file", path, message: notMappingMessage });
      return undefined;
    }
    return parsed.value;
  };

  const paths = [...listed].sort(compareCodeUnits);

  let collectionFields: Fields | undefined;
  if (paths.includes("quelvar.yaml")) collectionFields = parse("quelvar.yaml");
  else warnings.push({ kind: "invalid-file", path: "quelvar.yaml", message: missingFileMessage });
  const collection: CollectionRecord = {
    id: idOf(field(collectionFields, "id"), "quelvar.yaml"),
    name: nameOr(field(collectionFields, "name"), defaultCollectionName),
    description: text(field(collectionFields, "description")),
    settings: settings(field(collectionFields, "settings")),
  };

  const environments: EnvironmentRecord[] = [];
  const folderFiles = new Map<string, Fields>(); // directory → fields of its _folder.yaml
  const directories = new Set<string>();
  const requestFiles: Array<{ path: string; directory: string; fields: Fields }> = [];

  for (const path of paths) {
    if (path === "quelvar.yaml") continue;
    const top = path.split("/")[0];
    const name = lastSegment(path);
    const directory = parentDirectory(path);
    if (isEnvironmentPath(path)) {
      const fields = parse(path);
      if (fields !== undefined) environments.push(environmentOf(fields, path, name.slice(0, -".env.yaml".length), idOf));
    } else if (reservedTop.has(top) && directory !== "") {
      if (top !== ".quelvar") warnings.push({ kind: "unknown-file", path });
    } else if (name === "_folder.yaml" && directory !== "") {
      const fields = parse(path);
      if (fields !== undefined) {
        folderFiles.set(directory, fields);
        directories.add(directory);
      }
    } else if (name.endsWith(".request.yaml")) {
      const fields = parse(path);
      if (fields !== undefined) {
        requestFiles.push({ path, directory, fields });
        if (directory !== "") directories.add(directory);
      }
    } else {
      warnings.push({ kind: "unknown-file", path });
    }
  }

  // Every directory above one that holds files is a folder too.
  for (const directory of [...directories]) {
    for (let above = parentDirectory(directory); above !== ""; above = parentDirectory(above)) directories.add(above);
  }
  // Code-unit order puts every directory after the one above it, so its parent's id is known.
  const folderIdOf = new Map<string, string>();
  const folders: FolderRecord[] = [];
  for (const directory of [...directories].sort(compareCodeUnits)) {
    const fields = folderFiles.get(directory);
    const folder: FolderRecord = {
      id: idOf(field(fields, "id"), fields !== undefined ? `${directory}/_folder.yaml` : directory),
      name: nameOr(field(fields, "name"), lastSegment(directory)),
      parentId: folderIdOf.get(parentDirectory(directory)) ?? "",
      order: order(field(fields, "order")),
      settings: settings(field(fields, "settings")),
    };
    folderIdOf.set(directory, folder.id);
    folders.push(folder);
  }

  const requests: RequestRecord[] = requestFiles.map(({ path, directory, fields }) => ({
    id: idOf(field(fields, "id"), path),
    name: nameOr(field(fields, "name"), lastSegment(path).slice(0, -".request.yaml".length)),
    folderId: folderIdOf.get(directory) ?? "",
    protocol: protocolLabel(field(fields, "protocol")),
    method: text(field(fields, "method")),
    url: text(field(fields, "url")),
    order: order(field(fields, "order")),
    body: text(field(fields, "body")),
    docs: text(field(fields, "docs")),
    settings: settings(field(fields, "settings")),
  }));

  return { snapshot: { collection, folders, requests, environments }, warnings };
}

function environmentOf(
  fields: Fields,
  path: string,
  fileName: string,
  idOf: (value: unknown, path: string) => string,
): EnvironmentRecord {
  const listed = field(fields, "variables");
  const variables: EnvironmentVariable[] = [];
  for (const item of Array.isArray(listed) ? listed : []) {
    if (!isMapping(item)) continue;
    const key = text(field(item, "key"));
    if (key === "") continue;
    // Only the boolean true marks a secret; the text "true" is a hand edit's mistake, not a flag.
    if (field(item, "secret") === true) variables.push({ key, value: "", secret: true });
    else variables.push({ key, value: text(field(item, "value")), secret: false });
  }
  return {
    id: idOf(field(fields, "id"), path),
    name: nameOr(field(fields, "name"), fileName),
    isDefault: field(fields, "default") === true,
    variables,
  };
}

/** Ids made for files that lack them come out the same on every computer. */
export const syncIdNamespace = "6f1d4c0e-7a5b-4d0e-9b57-3f1f2a8c5e21";

export function syncIdFor(collectionId: string, path: string): string {
  return uuidV5(`${collectionId}:${path}`, syncIdNamespace);
}

export class SyncRemoteInvalidError extends Error {
  readonly files: Array<{ path: string; message: string }>;

  constructor(files: Array<{ path: string; message: string }>) {
    super(remoteInvalidMessage(files));
    this.name = "SyncRemoteInvalidError";
    this.files = files;
  }
}

/**
 * Reads a repository's or folder's files for a linked collection: the collection keeps the linked
 * id, environments count only when synced, and an unreadable file fails the whole read.
 */
export function readForSync(files: FileSet, linkedCollectionId: string, syncEnvironments: boolean): ReadResult {
  const paths = Object.keys(files).filter((path) => syncEnvironments || !isEnvironmentPath(path));
  const result = readPaths(files, paths, { makeId: (path) => syncIdFor(linkedCollectionId, path) });
  const invalid = result.warnings.flatMap((warning) =>
    warning.kind === "invalid-file" ? [{ path: warning.path, message: warning.message }] : [],
  );
  if (invalid.length > 0) throw new SyncRemoteInvalidError(invalid);
  result.snapshot.collection.id = linkedCollectionId;
  // The collection's id is the link's, so none was made for it.
  result.warnings = result.warnings.filter((warning) => !(warning.kind === "id-generated" && warning.path === "quelvar.yaml"));
  return result;
}
