// The save merge of a request: base, mine and theirs as the fields the merge compares (location
// as one leaf, settings parsed, lists of rows row by row), and the labels of fields in messages.
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { type Conflict, type Expansion, type Resolutions, deepEqual, mergeObject } from "../disk/merge";
import { protocolLabel, protocolNumber } from "../requests/model/protocol";
import { fieldLabels } from "./strings";

/** A request as the merge sees it. */
export interface RequestFields {
  id: string;
  name: string;
  method: string;
  url: string;
  protocol: string;
  /** [collection id, folder id]: a list, so it merges as one leaf. */
  location: [string, string];
  position: number;
  body: string;
  docs: string;
  settings: Record<string, unknown>;
}

type StoredFields = Pick<Request, "id" | "name" | "method" | "url" | "protocol" | "collectionId" | "folderId" | "sortOrder" | "body" | "docsMarkdown" | "settingsJson">;

/** Settings text as a mapping; anything that is not a JSON object reads as none. */
export function parsedSettings(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text === "" ? "{}" : text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function requestFields(request: StoredFields): RequestFields {
  return {
    id: request.id,
    name: request.name,
    method: request.method,
    url: request.url,
    protocol: protocolLabel(request.protocol),
    location: [request.collectionId, request.folderId],
    position: request.sortOrder,
    body: request.body,
    docs: request.docsMarkdown,
    settings: parsedSettings(request.settingsJson),
  };
}

/** The stored record with the merged fields put in. */
export function withFields<T extends StoredFields>(record: T, fields: RequestFields): T {
  return {
    ...record,
    name: fields.name,
    method: fields.method,
    url: fields.url,
    protocol: protocolNumber(fields.protocol),
    collectionId: fields.location[0],
    folderId: fields.location[1],
    sortOrder: fields.position,
    body: fields.body,
    docsMarkdown: fields.docs,
    settingsJson: JSON.stringify(fields.settings),
  };
}

function isRow(item: unknown): item is { id: string } {
  return typeof item === "object" && item !== null && !Array.isArray(item) && typeof (item as { id?: unknown }).id === "string" && (item as { id: string }).id !== "";
}

function rowList(value: unknown): Array<{ id: string }> | null {
  if (value === undefined) return [];
  if (!Array.isArray(value) || !value.every(isRow)) return null;
  const ids = value.map((row) => row.id);
  return new Set(ids).size === ids.length ? value : null;
}

/** Lists whose items all carry a unique id merge row by row; any other list stays one leaf. */
export function rowsExpand(_path: readonly string[], base: unknown, mine: unknown, theirs: unknown): Expansion | undefined {
  if (![base, mine, theirs].some(Array.isArray)) return undefined;
  const lists = [base, mine, theirs].map(rowList);
  if (lists.some((list) => list === null)) return undefined;
  const [b, m, t] = lists as Array<Array<{ id: string }>>;
  const keys = [...new Set([...m, ...t, ...b].map((row) => row.id))];
  const find = (list: Array<{ id: string }>, id: string) => list.find((row) => row.id === id);
  return {
    keys,
    sides: (id) => [find(b, id), find(m, id), find(t, id)],
    join: (children) => children.map(([, row]) => row),
  };
}

export interface RequestMergeResult {
  fields: RequestFields;
  conflicts: Conflict[];
}

export function mergeRequest(base: RequestFields, mine: RequestFields, theirs: RequestFields, resolutions: Resolutions = {}): RequestMergeResult {
  const result = mergeObject(base, mine, theirs, { entity: "request", id: mine.id, name: mine.name, resolutions, expand: rowsExpand });
  return { fields: (result.value ?? mine) as RequestFields, conflicts: result.conflicts };
}

/** The label of a field path: ["url"] "URL", ["settings", "http", "auth", …] "Authorization". */
export function fieldLabel(path: readonly string[]): string {
  const [first, second, third] = path;
  if (first !== "settings") {
    const plain: Record<string, string> = {
      name: fieldLabels.name,
      method: fieldLabels.method,
      url: fieldLabels.url,
      protocol: fieldLabels.protocol,
      body: fieldLabels.body,
      docs: fieldLabels.docs,
      description: fieldLabels.description,
      location: fieldLabels.location,
      position: fieldLabels.position,
    };
    return Object.hasOwn(plain, first) ? plain[first] : fieldLabels.other(first ?? "");
  }
  if (second === undefined) return fieldLabels.other("");
  if (Object.hasOwn(fieldLabels.sections, second)) {
    if (third === "scripts") return fieldLabels.scripts;
    if (third === "auth" || third === "authMode") return fieldLabels.authorization;
    return fieldLabels.sections[second];
  }
  if (second === "scripts") return fieldLabels.scripts;
  if (second === "auth") return fieldLabels.authorization;
  if (second === "variables") return fieldLabels.variables;
  return fieldLabels.other(second);
}

/** Labels of many paths, each once, in order of first appearance. */
export function fieldLabelList(paths: ReadonlyArray<readonly string[]>): string[] {
  return [...new Set(paths.map(fieldLabel))];
}

/** The leaf paths at which two values differ (mappings descended; anything else compared whole). */
export function differingPaths(a: unknown, b: unknown, path: string[] = []): string[][] {
  const isMap = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
  if (isMap(a) && isMap(b)) {
    const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])];
    return keys.flatMap((key) => differingPaths(a[key], b[key], [...path, key]));
  }
  return deepEqual(a, b) ? [] : [path];
}

/** "Name, URL" of what theirs changed against the base: at most four, then ", …". */
export function mergedLabels(base: RequestFields, theirs: RequestFields): string {
  const labels = fieldLabelList(differingPaths(base, theirs));
  return labels.length > 4 ? `${labels.slice(0, 4).join(", ")}, …` : labels.join(", ");
}
