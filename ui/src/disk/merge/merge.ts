// The three-way merge of collection snapshots: the collection record as one object, folders,
// requests and environments as lists keyed by id, then the folder tree repaired.
import type { CollectionRecord, CollectionSnapshot } from "../format/records";
import { isMapping } from "../format/yamlText";
import { changeList } from "./changes";
import { type Conflict, type MergeEntity, type Resolutions, conflictKey, resolutionOf } from "./conflicts";
import { deepEqual } from "./equal";
import { environmentFromKeyed, keyedEnvironment } from "./keyed";
import { mergeObject } from "./objectMerge";
import { type SnapshotInput, byId, snapshotLists, textOf } from "./snapshots";
import { repairTree } from "./treeRepair";

export interface MergeResult {
  merged: CollectionSnapshot;
  conflicts: Conflict[];
  /** The merged snapshot differs from ours. */
  changedLocally: boolean;
  /** The merged snapshot differs from theirs. */
  changedRemotely: boolean;
}

/** Base is the state both sides last agreed on (absent before the first sync). Inputs are never changed. */
export function merge(base: SnapshotInput, ours: SnapshotInput, theirs: SnapshotInput, resolutions: Resolutions = {}): MergeResult {
  const b = snapshotLists(base);
  const o = snapshotLists(ours);
  const t = snapshotLists(theirs);
  const conflicts: Conflict[] = [];
  const nameOf = (...records: unknown[]) => textOf(records.map((record) => (isMapping(record) ? record.name : undefined)).find((name) => typeof name === "string"));

  const collectionId = textOf(o.collection?.id ?? t.collection?.id ?? b.collection?.id);
  const collectionMerge = mergeObject(b.collection, o.collection, t.collection, {
    entity: "collection",
    id: collectionId,
    name: nameOf(o.collection, t.collection, b.collection),
    resolutions,
  });
  conflicts.push(...collectionMerge.conflicts);
  const mergedCollection = collectionMerge.value;
  const collection = (isMapping(mergedCollection) && Object.keys(mergedCollection).length > 0 ? mergedCollection : o.collection) as CollectionRecord;

  const pushed = (result: { value: unknown; conflicts: Conflict[] }) => {
    conflicts.push(...result.conflicts);
    return result.value;
  };
  const mergeList = <T extends { id: string }>(entity: MergeEntity, baseList: T[], oursList: T[], theirsList: T[]): T[] => {
    const [inBase, inOurs, inTheirs] = [byId(baseList), byId(oursList), byId(theirsList)];
    const ids = [...new Set([...inOurs.keys(), ...inTheirs.keys(), ...inBase.keys()])];
    const out: T[] = [];
    for (const id of ids) {
      const [was, mine, other] = [inBase.get(id), inOurs.get(id), inTheirs.get(id)];
      let value: unknown;
      if (!mine && !other) continue;
      if (!was) {
        value = mine && other ? pushed(mergeObject(undefined, mine, other, { entity, id, name: nameOf(mine, other), resolutions })) : (mine ?? other);
      } else if (!mine || !other) {
        const remaining = mine ?? other;
        if (deepEqual(remaining, was)) continue;
        const key = conflictKey(entity, id, "*");
        const resolved = resolutionOf(resolutions, key, mine, other);
        if (resolved.resolved) value = resolved.value;
        else {
          conflicts.push({ key, entity, id, name: nameOf(remaining, was), type: "delete-modify", field: "", base: was, ours: mine, theirs: other, deletedBy: mine ? "theirs" : "ours" });
          value = mine;
        }
      } else {
        value = pushed(mergeObject(was, mine, other, { entity, id, name: nameOf(mine, other, was), resolutions }));
      }
      if (value !== undefined) out.push(value as T);
    }
    return out;
  };
  const folders = mergeList("folder", b.folders, o.folders, t.folders);
  const requests = mergeList("request", b.requests, o.requests, t.requests);
  const [baseEnvironments, oursEnvironments, theirsEnvironments] = [b, o, t].map((side) => side.environments.map(keyedEnvironment));
  const environments = mergeList("environment", baseEnvironments, oursEnvironments, theirsEnvironments).map(environmentFromKeyed);
  const tree = repairTree(folders, requests, byId(o.folders), byId(t.folders));
  const merged: CollectionSnapshot = { collection, folders: tree.folders, requests: tree.requests, environments };
  return {
    merged,
    conflicts,
    changedLocally: changeList(ours, merged).length > 0,
    changedRemotely: changeList(theirs, merged).length > 0,
  };
}
