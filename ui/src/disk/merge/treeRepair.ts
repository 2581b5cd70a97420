// After a merge, every folder's parent and every request's folder must exist and no folder may be
// inside itself: missing parents come back from ours (else theirs), the rest goes to the top.
import type { FolderRecord, RequestRecord } from "../format/records";
import { copyValue } from "../format/mask";
import { textOf } from "./snapshots";

const maxChainSteps = 64;

/** New lists; the records given are copied where they change, never modified. */
export function repairTree(
  folders: readonly FolderRecord[],
  requests: readonly RequestRecord[],
  oursFolders: ReadonlyMap<string, FolderRecord>,
  theirsFolders: ReadonlyMap<string, FolderRecord>,
): { folders: FolderRecord[]; requests: RequestRecord[] } {
  const list = folders.map((folder) => ({ ...folder }));
  const held = new Map(list.map((folder) => [folder.id, folder]));

  // The parent an item keeps: its own, or "" when that parent is found nowhere. A lost parent
  // further up sends that ancestor to the top, so the item stays where it is.
  const settle = (pointer: string): string => {
    let id = pointer;
    let previous: FolderRecord | undefined;
    for (let step = 0; step < maxChainSteps && id !== ""; step += 1) {
      let folder = held.get(id);
      if (!folder) {
        const source = oursFolders.get(id) ?? theirsFolders.get(id);
        if (!source) {
          if (!previous) return "";
          previous.parentId = "";
          return pointer;
        }
        folder = copyValue(source);
        list.push(folder);
        held.set(id, folder);
      }
      previous = folder;
      id = textOf(folder.parentId);
    }
    return pointer;
  };

  // Folders brought back are appended, and their own chains are settled in turn.
  for (let index = 0; index < list.length; index += 1) {
    list[index].parentId = settle(textOf(list[index].parentId));
  }
  const repaired = requests.map((request) => {
    const folderId = settle(textOf(request.folderId));
    return folderId === request.folderId ? request : { ...request, folderId };
  });
  for (const folder of foldersInCycles(list, held)) folder.parentId = "";
  return { folders: list, requests: repaired };
}

function foldersInCycles(list: readonly FolderRecord[], held: ReadonlyMap<string, FolderRecord>): FolderRecord[] {
  const state = new Map<FolderRecord, "walking" | "done">();
  const inCycles: FolderRecord[] = [];
  for (const start of list) {
    const path: FolderRecord[] = [];
    let current: FolderRecord | undefined = start;
    while (current && !state.has(current)) {
      state.set(current, "walking");
      path.push(current);
      current = held.get(textOf(current.parentId));
    }
    if (current && state.get(current) === "walking") inCycles.push(...path.slice(path.indexOf(current)));
    for (const folder of path) state.set(folder, "done");
  }
  return inCycles;
}
