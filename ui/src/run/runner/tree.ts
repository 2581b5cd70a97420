// The order a collection or folder runs in: subfolders (recursively) before a folder's own
// requests, siblings by sort order then name; odd trees (self-parents, unknown parents, cycles)
// are walked once. Also the run's target text.
import { protocolLabel } from "../../requests/model";

export interface TreeFolder {
  id: string;
  parentId: string;
  name: string;
  sortOrder: number;
}

export interface TreeRequest {
  id: string;
  folderId: string;
  name: string;
  sortOrder: number;
  protocol: unknown;
}

const runnable = new Set(["HTTP", "GraphQL", "gRPC", "MCP", "SOAP"]);
const maxTargetLevels = 32;

const bySortThenName = <T extends { sortOrder: number; name: string }>(a: T, b: T) => a.sortOrder - b.sortOrder || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

/** The requests in run order (those of other protocols apart), of the whole collection or one folder's subtree. */
export function treeOrder<F extends TreeFolder, R extends TreeRequest>(folders: readonly F[], requests: readonly R[], folderId?: string): { runs: R[]; skipped: R[] } {
  const known = new Set(folders.filter((f) => f.parentId !== f.id).map((f) => f.id));
  const parentOf = (f: F) => (f.parentId !== "" && f.parentId !== f.id && known.has(f.parentId) ? f.parentId : "");
  const children = new Map<string, F[]>();
  for (const folder of folders) {
    if (folder.parentId === folder.id) continue;
    const list = children.get(parentOf(folder)) ?? [];
    list.push(folder);
    children.set(parentOf(folder), list);
  }
  const requestsIn = new Map<string, R[]>();
  for (const request of requests) {
    // A request in an unknown folder counts as top level, as such a folder would.
    const place = known.has(request.folderId) ? request.folderId : "";
    const list = requestsIn.get(place) ?? [];
    list.push(request);
    requestsIn.set(place, list);
  }
  const visited = new Set<string>();
  const ordered: R[] = [];
  const visit = (id: string) => {
    for (const child of [...(children.get(id) ?? [])].sort(bySortThenName)) {
      if (visited.has(child.id)) continue;
      visited.add(child.id);
      visit(child.id);
    }
    ordered.push(...[...(requestsIn.get(id) ?? [])].sort(bySortThenName));
  };
  if (folderId !== undefined && folderId !== "") {
    visited.add(folderId);
    visit(folderId);
  } else {
    visit("");
    // Folders in a cycle are reachable from no top-level folder: each is walked from the first one met.
    for (const folder of [...folders].sort(bySortThenName)) {
      if (folder.parentId === folder.id || visited.has(folder.id)) continue;
      visited.add(folder.id);
      visit(folder.id);
    }
  }
  const runs = ordered.filter((r) => runnable.has(protocolLabel(r.protocol)));
  return { runs, skipped: ordered.filter((r) => !runnable.has(protocolLabel(r.protocol))) };
}

/** The collection name, then the folder's path from the top (at most 32 levels up). */
export function runTarget(collectionName: string, folders: readonly TreeFolder[], folderId?: string): string {
  if (folderId === undefined || folderId === "") return collectionName;
  const byId = new Map(folders.map((f) => [f.id, f]));
  const names: string[] = [];
  const seen = new Set<string>();
  let current = byId.get(folderId);
  while (current && names.length < maxTargetLevels && !seen.has(current.id)) {
    seen.add(current.id);
    names.unshift(current.name);
    current = current.parentId === current.id ? undefined : byId.get(current.parentId);
  }
  return [collectionName, ...names].join("/");
}
