// The automatic layout: columns from left to right by call order (the longest chain of calls that
// leads to a node), each column's stack centred against the tallest one. Calls are kept in flat
// arrays so that maps of tens of thousands of nodes arrange quickly.
import type { ServiceMap } from "./model";

export const columnGap = 96;
export const rowGap = 40;
export const layoutMargin = 40;

interface Calls {
  /** Calls of node i are callee[start[i]] … callee[start[i + 1] - 1], in edge order. */
  start: Int32Array;
  callee: Int32Array;
}

function callsOf(map: ServiceMap): { calls: Calls; incoming: Int32Array } {
  const count = map.nodes.length;
  const index = new Map<string, number>();
  map.nodes.forEach((node, i) => {
    if (!index.has(node.id)) index.set(node.id, i);
  });
  const from: number[] = [];
  const to: number[] = [];
  for (const edge of map.edges) {
    const caller = index.get(edge.from);
    const callee = index.get(edge.to);
    if (caller === undefined || callee === undefined || caller === callee) continue;
    from.push(caller);
    to.push(callee);
  }
  const start = new Int32Array(count + 1);
  const incoming = new Int32Array(count);
  for (let k = 0; k < from.length; k += 1) {
    start[from[k] + 1] += 1;
    incoming[to[k]] += 1;
  }
  for (let i = 0; i < count; i += 1) start[i + 1] += start[i];
  const fill = start.slice(0, count);
  const callee = new Int32Array(from.length);
  for (let k = 0; k < from.length; k += 1) callee[fill[from[k]]++] = to[k];
  return { calls: { start, callee }, incoming };
}

/**
 * Walks depth-first from the nodes without incoming calls, then from every node, in node order; a
 * call back into the walk (a cycle) is dropped. Returns which calls are kept.
 */
function keptCalls({ start, callee }: Calls, incoming: Int32Array): Uint8Array {
  const count = incoming.length;
  const kept = new Uint8Array(callee.length);
  const state = new Uint8Array(count); // 0 not seen, 1 being walked, 2 done
  const stackNode = new Int32Array(count);
  const stackNext = new Int32Array(count);
  const walk = (root: number) => {
    if (state[root] !== 0) return;
    let depth = 0;
    stackNode[0] = root;
    stackNext[0] = start[root];
    state[root] = 1;
    while (depth >= 0) {
      const node = stackNode[depth];
      const next = stackNext[depth];
      if (next === start[node + 1]) {
        state[node] = 2;
        depth -= 1;
        continue;
      }
      stackNext[depth] = next + 1;
      const target = callee[next];
      if (state[target] === 1) continue;
      kept[next] = 1;
      if (state[target] === 0) {
        state[target] = 1;
        depth += 1;
        stackNode[depth] = target;
        stackNext[depth] = start[target];
      }
    }
  };
  for (let i = 0; i < count; i += 1) if (incoming[i] === 0) walk(i);
  for (let i = 0; i < count; i += 1) walk(i);
  return kept;
}

/** Column of each node: 0 without kept callers, else one more than its callers' highest. */
function columns(map: ServiceMap): Int32Array {
  const { calls, incoming } = callsOf(map);
  const kept = keptCalls(calls, incoming);
  const count = map.nodes.length;
  const indegree = new Int32Array(count);
  for (let k = 0; k < kept.length; k += 1) if (kept[k] === 1) indegree[calls.callee[k]] += 1;
  const column = new Int32Array(count);
  const ready = new Int32Array(count);
  let readyEnd = 0;
  for (let i = 0; i < count; i += 1) if (indegree[i] === 0) ready[readyEnd++] = i;
  for (let r = 0; r < readyEnd; r += 1) {
    const node = ready[r];
    for (let k = calls.start[node]; k < calls.start[node + 1]; k += 1) {
      if (kept[k] !== 1) continue;
      const target = calls.callee[k];
      if (column[node] + 1 > column[target]) column[target] = column[node] + 1;
      indegree[target] -= 1;
      if (indegree[target] === 0) ready[readyEnd++] = target;
    }
  }
  return column;
}

/** A new map with every node placed; nothing else changes. */
export function arrangeServiceMap(map: ServiceMap): ServiceMap {
  const column = columns(map);
  const count = column.reduce((highest, c) => Math.max(highest, c + 1), 0);
  const widths = new Float64Array(count);
  const heights = new Float64Array(count);
  const members = new Int32Array(count);
  map.nodes.forEach((node, i) => {
    const c = column[i];
    widths[c] = Math.max(widths[c], node.width);
    heights[c] += node.height + (members[c] > 0 ? rowGap : 0);
    members[c] += 1;
  });
  const tallest = heights.reduce((highest, height) => Math.max(highest, height), 0);
  const left = new Float64Array(count);
  for (let c = 1; c < count; c += 1) left[c] = left[c - 1] + widths[c - 1] + columnGap;
  // Nodes of a column keep the map's order, each below the one before.
  const top = heights.map((height) => layoutMargin + (tallest - height) / 2);
  const nodes = map.nodes.map((node, i) => {
    const c = column[i];
    const placed = { ...node, x: layoutMargin + left[c] + (widths[c] - node.width) / 2, y: top[c] };
    top[c] += node.height + rowGap;
    return placed;
  });
  return { ...map, nodes };
}
