// The three-way merge of one object: equal sides settle it at once, else it is flattened into leaf
// paths that are merged one by one (texts line by line), and what clashes becomes a field conflict.
import { isMapping } from "../format/yamlText";
import { type Conflict, type MergeEntity, type Resolutions, conflictKey, resolutionOf } from "./conflicts";
import { deepEqual, ownValue, setOwn } from "./equal";
import { lineMerge } from "./lineMerge";

/** A leaf (a list of rows, say) seen as keyed children, each of which merges as an object. */
export interface Expansion {
  /** The children's keys in the order the result keeps. */
  keys: readonly string[];
  /** Base, ours and theirs of one child; undefined where a side lacks it. */
  sides(key: string): readonly [unknown, unknown, unknown];
  /** The leaf's value made of the merged children (absent ones already left out). */
  join(children: ReadonlyArray<readonly [string, unknown]>): unknown;
}

export type ExpandHook = (path: readonly string[], base: unknown, ours: unknown, theirs: unknown) => Expansion | undefined;

export interface ObjectMergeOptions {
  entity: MergeEntity;
  id: string;
  name: string;
  resolutions?: Resolutions;
  expand?: ExpandHook;
}

export interface ObjectMergeResult {
  /** Undefined when the object ends up absent. The result may share unchanged parts with the inputs. */
  value: unknown;
  conflicts: Conflict[];
}

/** Undefined stands for a side that lacks the object. The inputs are never changed. */
export function mergeObject(base: unknown, ours: unknown, theirs: unknown, options: ObjectMergeOptions): ObjectMergeResult {
  const conflicts: Conflict[] = [];
  const value = mergeValue([], base, ours, theirs, { ...options, resolutions: options.resolutions ?? {}, conflicts });
  return { value, conflicts };
}

interface Context extends ObjectMergeOptions {
  resolutions: Resolutions;
  conflicts: Conflict[];
}

type Sides = readonly [unknown, unknown, unknown];

function settled(base: unknown, ours: unknown, theirs: unknown): { value: unknown } | undefined {
  if (deepEqual(ours, theirs)) return { value: ours };
  if (deepEqual(ours, base)) return { value: theirs };
  if (deepEqual(theirs, base)) return { value: ours };
  return undefined;
}

function mergeValue(path: readonly string[], base: unknown, ours: unknown, theirs: unknown, context: Context): unknown {
  const quick = settled(base, ours, theirs);
  if (quick) return quick.value;
  return descends([base, ours, theirs]) ? mergeMapping(path, [base, ours, theirs], context) : mergeLeaf(path, base, ours, theirs, context);
}

// A path is descended only where every side that holds a value there holds a mapping, one of them
// non-empty; where shapes differ, the path stays one leaf for all three sides.
function descends(sides: Sides): boolean {
  const present = sides.filter((value) => value !== undefined);
  return present.every(isMapping) && present.some((value) => Object.keys(value as object).length > 0);
}

interface MappingNode {
  children: Map<string, MappingNode | LeafNode>;
  sides: Sides;
}
interface LeafNode {
  leaf: number;
}

function mergeMapping(path: readonly string[], sides: Sides, context: Context): unknown {
  const leaves: Array<{ path: string[]; sides: Sides }> = [];
  const root: MappingNode = { children: new Map(), sides };
  // Leaf paths in the order they first appear in ours, then theirs, then the base.
  const walk = (value: unknown, relative: string[], node: MappingNode): void => {
    if (!isMapping(value)) return;
    for (const key of Object.keys(value)) {
      if (value[key] === undefined) continue;
      const childSides = node.sides.map((side) => ownValue(side, key)) as unknown as Sides;
      const existing = node.children.get(key);
      if (descends(childSides)) {
        const child = existing && "children" in existing ? existing : { children: new Map(), sides: childSides };
        node.children.set(key, child);
        walk(value[key], [...relative, key], child);
      } else if (!existing) {
        node.children.set(key, { leaf: leaves.length });
        leaves.push({ path: [...path, ...relative, key], sides: childSides });
      }
    }
  };
  walk(sides[1], [], root);
  walk(sides[2], [], root);
  walk(sides[0], [], root);
  const results = leaves.map((leaf) => mergeLeaf(leaf.path, ...leaf.sides, context));
  return rebuild(root, results);
}

function rebuild(node: MappingNode, results: readonly unknown[]): unknown {
  const out: Record<string, unknown> = {};
  for (const [key, child] of node.children) {
    const value = "leaf" in child ? results[child.leaf] : rebuild(child, results);
    if (value !== undefined) setOwn(out, key, value);
  }
  if (Object.keys(out).length > 0) return out;
  // Every leaf below went away: the mapping itself stays unless a side's deletion of it wins.
  const [base, ours, theirs] = node.sides.map((side) => side !== undefined);
  const present = ours === theirs ? ours : ours === base ? theirs : ours;
  return present ? out : undefined;
}

function mergeLeaf(path: readonly string[], base: unknown, ours: unknown, theirs: unknown, context: Context): unknown {
  const quick = settled(base, ours, theirs);
  if (quick) return quick.value;
  const expansion = context.expand?.(path, base, ours, theirs);
  if (expansion) {
    const children: Array<readonly [string, unknown]> = [];
    for (const key of expansion.keys) {
      const value = mergeValue([...path, key], ...expansion.sides(key), context);
      if (value !== undefined) children.push([key, value]);
    }
    return expansion.join(children);
  }
  if (typeof ours === "string" && typeof theirs === "string" && (base === undefined || typeof base === "string")) {
    const text = lineMerge(base ?? "", ours, theirs);
    if (text !== null) return text;
  }
  const key = conflictKey(context.entity, context.id, path);
  const resolved = resolutionOf(context.resolutions, key, ours, theirs);
  if (resolved.resolved) return resolved.value;
  context.conflicts.push({
    key,
    entity: context.entity,
    id: context.id,
    name: context.name,
    type: "field",
    field: path.join("."),
    base,
    ours,
    theirs,
  });
  return ours;
}
