// What every reader builds its collection from: fresh model settings with the imported values
// filled in, rows, folders and requests in the export record's shape, and the body rules by type.
import { formDecode } from "../../requests/auth/form";
import {
  defaultRequestSettings,
  defaultScopeSettings,
  writeRequestSettings,
  writeScopeSettings,
  type AuthFields,
  type KeyValueRow,
  type ProtocolLabel,
  type RequestSettings,
  type ScopeSettings,
} from "../../requests/model";
import { collectionExportKind, type CollectionExport, type ExportExample, type ExportFolder, type ExportRequest } from "./records";

/** The server enum name of a protocol label, which `protocolLabel` reads back. */
export function protocolEnumName(label: ProtocolLabel): string {
  return `REQUEST_PROTOCOL_${label.toUpperCase()}`;
}

export interface RowInput {
  key: string;
  value?: string;
  description?: string;
  enabled?: boolean;
}

/**
 * Rows of one list. Their identifiers come from the list and the position, so that the same file
 * always imports to the same records; they only need to be unique within the list.
 */
export function importedRows(list: "header" | "param", inputs: readonly RowInput[]): KeyValueRow[] {
  return inputs.map((input, position) => ({
    id: `row:${list}-${position}`,
    key: input.key,
    value: input.value ?? "",
    description: input.description ?? "",
    enabled: input.enabled ?? true,
  }));
}

/**
 * Request settings for an imported request: the model's defaults, except that the default header
 * list is empty (imported header rows replace it, so no stray Content-Type row appears) and there
 * is no body until a reader sets one.
 */
export function importedRequestSettings(): RequestSettings {
  const settings = defaultRequestSettings();
  settings.http.headers = [];
  settings.http.bodyMode = "none";
  return settings;
}

export function importedScopeSettings(): ScopeSettings {
  const settings = defaultScopeSettings();
  // Imported keys such as "__proto__" are data, never a prototype.
  settings.variables = Object.create(null) as Record<string, string>;
  return settings;
}

export interface RequestInput {
  name: string;
  folderId?: string;
  sortOrder?: number;
  method: string;
  protocol?: ProtocolLabel;
  url: string;
  body?: string;
  docsMarkdown?: string;
  settings: RequestSettings;
  examples?: ExportExample[];
}

export function requestRecord(input: RequestInput): ExportRequest {
  const record: ExportRequest = {
    name: input.name,
    folderId: input.folderId ?? "",
    sortOrder: input.sortOrder ?? 0,
    method: input.method,
    protocol: protocolEnumName(input.protocol ?? "HTTP"),
    url: input.url,
    body: input.body ?? "",
    docsMarkdown: input.docsMarkdown ?? "",
    settingsJson: writeRequestSettings(input.settings),
  };
  if (input.examples !== undefined && input.examples.length > 0) record.examples = input.examples;
  return record;
}

export function folderRecord(id: string, name: string, parentId: string, sortOrder: number, settings?: ScopeSettings): ExportFolder {
  return { id, name, parentId, sortOrder, settingsJson: writeScopeSettings(settings ?? importedScopeSettings()) };
}

export function collectionPayload(
  now: Date,
  collection: { name: string; description: string; settings?: ScopeSettings },
  folders: ExportFolder[],
  requests: ExportRequest[],
): CollectionExport {
  return {
    kind: collectionExportKind,
    version: 1,
    exportedAt: now.toISOString(),
    collection: {
      name: collection.name,
      description: collection.description,
      settingsJson: writeScopeSettings(collection.settings ?? importedScopeSettings()),
    },
    folders,
    requests,
  };
}

/** An authorization choice of a reader: the mode and the fields that carry its values. */
export interface AuthChoice {
  mode: string;
  fields?: Partial<AuthFields>;
}

export function applyRequestAuth(settings: RequestSettings, auth: AuthChoice): void {
  settings.http.authMode = auth.mode;
  assignFields(settings.http.auth, auth.fields);
}

export function applyScopeAuth(settings: ScopeSettings, auth: AuthChoice): void {
  settings.auth.mode = auth.mode;
  assignFields(settings.auth, auth.fields);
}

function assignFields(target: AuthFields, fields: Partial<AuthFields> | undefined): void {
  if (fields === undefined) return;
  for (const key of Object.keys(fields) as (keyof AuthFields)[]) {
    const value = fields[key];
    if (value !== undefined) (target as unknown as Record<string, unknown>)[key] = value;
  }
}

/** The raw format a content type names; without one, text that opens like JSON is JSON. */
export function rawFormatFor(contentType: string, text: string): string {
  const type = contentType.toLowerCase();
  if (type.includes("json")) return "JSON";
  if (type.includes("xml")) return "XML";
  if (type.includes("html")) return "HTML";
  if (type.trim() === "" && /^\s*[[{]/.test(text)) return "JSON";
  return "Text";
}

export type BodyKind = "urlencoded" | "form-data" | "raw";

/** Body kind by content type: the two form types, else raw. */
export function bodyKindFor(contentType: string): BodyKind {
  const type = contentType.toLowerCase();
  if (type.includes("application/x-www-form-urlencoded")) return "urlencoded";
  if (type.includes("multipart/form-data")) return "form-data";
  return "raw";
}

/** Sets an HTTP body on settings: an empty text means no body. */
export function applyBody(settings: RequestSettings, mode: "x-www-form-urlencoded" | "form-data" | "raw", text: string, rawFormat = "Text"): void {
  if (text === "") {
    settings.http.bodyMode = "none";
    return;
  }
  settings.http.bodyMode = mode;
  if (mode === "raw") settings.http.rawFormat = rawFormat;
}

/** An urlencoded text as "key=value" body lines, decoded. */
export function formLinesOf(text: string): string {
  return text
    .split(/&|\r?\n/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map((piece) => {
      const equals = piece.indexOf("=");
      if (equals < 0) return formDecode(piece);
      return `${formDecode(piece.slice(0, equals))}=${formDecode(piece.slice(equals + 1))}`;
    })
    .join("\n");
}

/** The path of a URL for a request's name: no scheme, host, leading variable, query or fragment. */
export function pathOfUrl(url: string): string {
  let rest = url.replace(/[?#].*$/s, "");
  rest = rest.replace(/^[A-Za-z][A-Za-z0-9+.-]*:\/\/[^/]*/, "");
  rest = rest.replace(/^\{\{[^}]*\}\}/, "");
  if (!rest.startsWith("/")) {
    // "localhost:8080/a" and other scheme-less hosts.
    const slash = rest.indexOf("/");
    rest = slash < 0 ? "" : rest.slice(slash);
  }
  return rest === "" ? "/" : rest;
}

/** A prototype-free map for keys that come from a file. */
export function dataMap<V>(): Record<string, V> {
  return Object.create(null) as Record<string, V>;
}

/** A file name without its folders and without the first of `extensions` it ends with (any case). */
export function baseName(fileName: string, extensions: readonly string[]): string {
  let name = fileName.replace(/^.*[/\\]/, "");
  let changed = true;
  while (changed) {
    changed = false;
    for (const extension of extensions) {
      if (name.toLowerCase().endsWith(extension) && name.length > extension.length) {
        name = name.slice(0, -extension.length);
        changed = true;
      }
    }
  }
  return name.trim();
}

/**
 * Folders made on the way as a reader files requests: one folder per (parent, name), ids from a
 * prefix and a count, and sort orders that count folders and requests of one parent together.
 */
export function folderTree(idPrefix: string) {
  const folders: ExportFolder[] = [];
  const ids = new Map<string, string>();
  const positions = new Map<string, number>();
  const nextPosition = (parentId: string): number => {
    const position = positions.get(parentId) ?? 0;
    positions.set(parentId, position + 1);
    return position;
  };
  const folder = (parentId: string, name: string): string => {
    const key = `${parentId}\u0000${name}`;
    const found = ids.get(key);
    if (found !== undefined) return found;
    const id = `${idPrefix}${folders.length + 1}`;
    folders.push(folderRecord(id, name, parentId, nextPosition(parentId)));
    ids.set(key, id);
    return id;
  };
  return { folders, folder, nextPosition };
}
