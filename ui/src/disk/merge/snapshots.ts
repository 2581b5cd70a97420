// Snapshots as the merge reads them: lists that may be missing, records without a text id
// skipped, and the first record of an id winning over later ones.
import type { CollectionRecord, CollectionSnapshot, EnvironmentRecord, FolderRecord, RequestRecord } from "../format/records";
import { isMapping } from "../format/yamlText";

export interface SnapshotLists {
  collection: CollectionRecord | undefined;
  folders: FolderRecord[];
  requests: RequestRecord[];
  environments: EnvironmentRecord[];
}

/** An absent snapshot (nothing agreed on yet) reads as an empty one. */
export type SnapshotInput = Partial<CollectionSnapshot> | null | undefined;

export function snapshotLists(snapshot: SnapshotInput): SnapshotLists {
  const source: Record<string, unknown> = isMapping(snapshot) ? snapshot : {};
  return {
    collection: isMapping(source.collection) ? (source.collection as unknown as CollectionRecord) : undefined,
    folders: recordsOf<FolderRecord>(source.folders),
    requests: recordsOf<RequestRecord>(source.requests),
    environments: recordsOf<EnvironmentRecord>(source.environments),
  };
}

function recordsOf<T extends { id: string }>(value: unknown): T[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const records: T[] = [];
  for (const item of value) {
    if (!isMapping(item) || typeof item.id !== "string" || item.id === "" || seen.has(item.id)) continue;
    seen.add(item.id);
    records.push(item as unknown as T);
  }
  return records;
}

export function byId<T extends { id: string }>(records: readonly T[]): Map<string, T> {
  return new Map(records.map((record) => [record.id, record]));
}

export function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}
