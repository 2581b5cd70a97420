// What a merge cannot settle by itself, how each clash is named, and the user's answers to them.

export type MergeEntity = "collection" | "folder" | "request" | "environment";

export interface Conflict {
  key: string;
  entity: MergeEntity;
  id: string;
  name: string;
  type: "field" | "delete-modify";
  /** The field's path joined with "."; "" for delete-modify. */
  field: string;
  /** The three values; a side that lacks the value (or the object) leaves it undefined. */
  base?: unknown;
  ours?: unknown;
  theirs?: unknown;
  deletedBy?: "ours" | "theirs";
}

/** Pick a side, or use a hand-merged value. */
export type Resolution = "ours" | "theirs" | { value: unknown };
export type Resolutions = Readonly<Record<string, Resolution>>;

/** "request:R1:[\"docs\"]" for a field, "request:R1:*" when one side deleted the object. */
export function conflictKey(entity: string, id: string, path: readonly string[] | "*"): string {
  return `${entity}:${id}:${path === "*" ? "*" : JSON.stringify(path)}`;
}

export type ResolvedValue = { resolved: true; value: unknown } | { resolved: false };

export function resolutionOf(resolutions: Resolutions, key: string, ours: unknown, theirs: unknown): ResolvedValue {
  const resolution = Object.hasOwn(resolutions, key) ? resolutions[key] : undefined;
  if (resolution === "ours") return { resolved: true, value: ours };
  if (resolution === "theirs") return { resolved: true, value: theirs };
  if (typeof resolution === "object" && resolution !== null && !Array.isArray(resolution)) {
    return { resolved: true, value: resolution.value };
  }
  return { resolved: false };
}
