// The params table after the URL was edited: the rows its query names, keeping what the query
// cannot hold. Pure.
import { rowHasContent, rowsFromQuery, type KeyValueRow } from "../../requests/model";

/**
 * The rows after the URL was edited: those its query names, then the disabled rows it could not
 * name (a disabled row never reaches the URL, so reading the URL alone would lose it).
 */
export function paramsAfterUrlEdit(url: string, oldRows: readonly KeyValueRow[]): KeyValueRow[] {
  const rows = rowsFromQuery(url, oldRows);
  const kept = new Set(rows.map((row) => row.id));
  const disabled = oldRows.filter((row) => !row.enabled && rowHasContent(row) && !kept.has(row.id));
  return [...rows, ...disabled];
}

