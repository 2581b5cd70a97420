// The change list from one snapshot to another: the collection, then folders, requests and
// environments (compared in the keyed form), added or modified, then what was deleted.
import { deepEqual } from "./equal";
import { keyedEnvironment } from "./keyed";
import type { MergeEntity } from "./conflicts";
import { type SnapshotInput, byId, snapshotLists, textOf } from "./snapshots";

export type ChangeKind = "added" | "modified" | "deleted";

export interface Change {
  entity: MergeEntity;
  id: string;
  name: string;
  change: ChangeKind;
}

export function changeList(from: SnapshotInput, to: SnapshotInput): Change[] {
  const a = snapshotLists(from);
  const b = snapshotLists(to);
  return [
    ...listChanges("collection", a.collection ? [a.collection] : [], b.collection ? [b.collection] : [], true),
    ...listChanges("folder", a.folders, b.folders),
    ...listChanges("request", a.requests, b.requests),
    ...listChanges("environment", a.environments.map(keyedEnvironment), b.environments.map(keyedEnvironment)),
  ];
}

// The collection is one object whatever its id; the other lists are keyed by id.
function listChanges(
  entity: MergeEntity,
  first: ReadonlyArray<{ id: string; name: unknown }>,
  second: ReadonlyArray<{ id: string; name: unknown }>,
  single = false,
): Change[] {
  const before = byId(first);
  const after = byId(second);
  const counterpart = (id: string, held: typeof before) => (single ? [...held.values()][0] : held.get(id));
  const changes: Change[] = [];
  for (const record of second) {
    const old = counterpart(record.id, before);
    if (!old) changes.push({ entity, id: record.id, name: textOf(record.name), change: "added" });
    else if (!deepEqual(old, record)) changes.push({ entity, id: record.id, name: textOf(record.name), change: "modified" });
  }
  for (const record of first) {
    if (!counterpart(record.id, after)) changes.push({ entity, id: record.id, name: textOf(record.name), change: "deleted" });
  }
  return changes;
}
