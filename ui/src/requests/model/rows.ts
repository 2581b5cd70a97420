// Key-value rows (params, headers, gRPC metadata) and their two text forms: the bulk-edit text and
// the query of a URL. Rows keep their identifiers across edits of either form so the table does not
// lose descriptions or jump while the user types.
import { freshRowId } from "./ids";
import { isObject, textOr, boolOr } from "./json-values";

export interface KeyValueRow {
  id: string;
  key: string;
  value: string;
  description: string;
  enabled: boolean;
}

export function newRow(key = "", enabled = true): KeyValueRow {
  return { id: freshRowId(), key, value: "", description: "", enabled };
}

/** A list with no row gets one empty row, so a table always has a line to type into. */
export function ensureOneRow(rows: readonly KeyValueRow[], enabled = true): KeyValueRow[] {
  return rows.length === 0 ? [newRow("", enabled)] : [...rows];
}

export function rowHasContent(row: KeyValueRow): boolean {
  return row.key.trim() !== "" || row.value.trim() !== "" || row.description.trim() !== "";
}

export function rowIsActive(row: KeyValueRow): boolean {
  return row.enabled && row.key.trim() !== "";
}

export function rowsWithContent(rows: readonly KeyValueRow[]): KeyValueRow[] {
  return rows.filter(rowHasContent);
}

/** Stored rows: non-objects dropped, fields of the wrong type read as their defaults. */
export function readRows(value: unknown): KeyValueRow[] {
  if (!Array.isArray(value)) return [];
  const rows: KeyValueRow[] = [];
  value.forEach((entry, position) => {
    if (!isObject(entry)) return;
    const id = typeof entry.id === "string" && entry.id !== "" ? entry.id : `row-${position}-${freshRowId()}`;
    rows.push({
      id,
      key: textOr(entry.key),
      value: textOr(entry.value),
      description: textOr(entry.description),
      enabled: boolOr(entry.enabled, true),
    });
  });
  return rows;
}

/** Hands out old rows to new ones: the old row at the same position when its trimmed key is the
 *  same, else the first untaken old row with that key. */
function oldRowMatcher(oldRows: readonly KeyValueRow[]) {
  const taken = new Set<number>();
  return (position: number, key: string): KeyValueRow | undefined => {
    let index = -1;
    if (position < oldRows.length && !taken.has(position) && oldRows[position].key.trim() === key) {
      index = position;
    } else {
      index = oldRows.findIndex((row, i) => !taken.has(i) && row.key.trim() === key);
    }
    if (index < 0) return undefined;
    taken.add(index);
    return oldRows[index];
  };
}

export function rowsToBulkText(rows: readonly KeyValueRow[]): string {
  return rowsWithContent(rows)
    .map((row) => {
      const prefix = row.enabled ? "" : "// ";
      const tail = row.value.trim() !== "" || row.description.trim() !== "" ? `: ${row.value}` : "";
      return prefix + row.key + tail;
    })
    .join("\n");
}

export function bulkTextToRows(text: string, oldRows: readonly KeyValueRow[] = []): KeyValueRow[] {
  const match = oldRowMatcher(oldRows);
  const rows: KeyValueRow[] = [];
  for (const rawLine of text.split("\n")) {
    let line = rawLine.replace(/\r$/, "").trim();
    if (line === "") continue;
    let enabled = true;
    if (line.startsWith("//")) {
      enabled = false;
      line = line.slice(2).trim();
      if (line === "") continue;
    }
    const colon = line.indexOf(":");
    const key = (colon < 0 ? line : line.slice(0, colon)).trim();
    if (key === "") continue;
    const value = colon < 0 ? "" : line.slice(colon + 1).replace(/^\s+/, "");
    const old = match(rows.length, key);
    rows.push({ id: old?.id ?? freshRowId(), key, value, description: old?.description ?? "", enabled });
  }
  return rows;
}

/** The text after the first "?" up to the first "#" after it. */
export function queryOf(url: string): string {
  const question = url.indexOf("?");
  if (question < 0) return "";
  const hash = url.indexOf("#", question + 1);
  return url.slice(question + 1, hash < 0 ? undefined : hash);
}

function decodeQueryPart(text: string): string {
  return decodeURIComponent(text.replace(/\+/g, " "));
}

export function rowsFromQuery(url: string, oldRows: readonly KeyValueRow[] = []): KeyValueRow[] {
  const match = oldRowMatcher(oldRows);
  const rows: KeyValueRow[] = [];
  for (const piece of queryOf(url).split("&")) {
    if (piece === "") continue;
    const equals = piece.indexOf("=");
    let key = equals < 0 ? piece : piece.slice(0, equals);
    let value = equals < 0 ? "" : piece.slice(equals + 1);
    try {
      [key, value] = [decodeQueryPart(key), decodeQueryPart(value)];
    } catch {
      // A malformed escape: the piece stays as written.
    }
    const old = match(rows.length, key.trim());
    rows.push({
      id: old?.id ?? freshRowId(),
      key,
      value,
      description: old?.description ?? "",
      enabled: old?.enabled ?? true,
    });
  }
  return rows;
}

/** Percent-encodes a query part but leaves "{{…}}" references as written, so they still resolve. */
export function encodeKeepingReferences(text: string): string {
  let out = "";
  let last = 0;
  for (const found of text.matchAll(/\{\{.*?\}\}/g)) {
    out += encodeURIComponent(text.slice(last, found.index)) + found[0];
    last = found.index + found[0].length;
  }
  return out + encodeURIComponent(text.slice(last));
}

export function urlWithParams(url: string, rows: readonly KeyValueRow[]): string {
  const hash = url.indexOf("#");
  const beforeHash = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? "" : url.slice(hash + 1);
  const question = beforeHash.indexOf("?");
  const base = question < 0 ? beforeHash : beforeHash.slice(0, question);
  const query = rows
    .filter((row) => rowHasContent(row) && rowIsActive(row))
    .map((row) => `${encodeKeepingReferences(row.key.trim())}=${encodeKeepingReferences(row.value)}`)
    .join("&");
  return base + (query === "" ? "" : `?${query}`) + (fragment === "" ? "" : `#${fragment}`);
}

/** Rows edited: the URL is rewritten from the active rows; with none it stays as it is. */
export function applyParamsToUrl(url: string, rows: readonly KeyValueRow[]): string {
  return rows.some(rowIsActive) ? urlWithParams(url, rows) : url;
}
