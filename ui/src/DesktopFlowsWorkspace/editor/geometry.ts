// The flow canvas's geometry: card and canvas sizes, where new nodes go, how a drawn connection
// joins or replaces one, and the tidy-up layout. Pure: the canvas calls these, tests call them too.
import { inputPort, outputIndex, outputPort, type Connection, type FlowNode, type GroupFrame } from "../model/records";

export const card = 84;
export const margin = 18;
export const minCanvas = { width: 980, height: 900 } as const;
/** The canvas always reaches this far beyond the farthest node or group. */
export const canvasReach = 220;
export const zoomSteps = { min: 50, max: 160, step: 10 } as const;

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}

export function canvasSize(nodes: readonly Point[], groups: readonly GroupFrame[] = []): Size {
  let right = 0;
  let bottom = 0;
  for (const node of nodes) {
    right = Math.max(right, node.x + card);
    bottom = Math.max(bottom, node.y + card);
  }
  for (const group of groups) {
    right = Math.max(right, group.x + group.width);
    bottom = Math.max(bottom, group.y + group.height);
  }
  return { width: Math.max(minCanvas.width, right + canvasReach), height: Math.max(minCanvas.height, bottom + canvasReach) };
}

const within = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), Math.max(low, high));

/** A card position made whole and kept inside the canvas. */
export function clampPosition(point: Point, size: Size): Point {
  return {
    x: within(Math.round(point.x), margin, size.width - card - margin),
    y: within(Math.round(point.y), margin, size.height - card - margin),
  };
}

/** A group frame's corner kept inside the canvas. */
export function clampFrame(point: Point, frame: Size, size: Size): Point {
  return {
    x: within(Math.round(point.x), margin, size.width - frame.width - margin),
    y: within(Math.round(point.y), margin, size.height - frame.height - margin),
  };
}

/** A palette click: the view's centre, shifted 36 per node already there, three across. */
export function clickAddPosition(viewCentre: Point, count: number): Point {
  return {
    x: Math.round(viewCentre.x - card / 2 + 36 * (count % 3)),
    y: Math.round(viewCentre.y - card / 2 + 36 * Math.floor(count / 3)),
  };
}

/** A palette drop: the card centred on the drop point. */
export function dropPosition(point: Point): Point {
  return { x: Math.round(point.x - card / 2), y: Math.round(point.y - card / 2) };
}

/** Right of `after`, moved down past the nodes already near that spot (at most 50 steps). */
export function addAfterPosition(after: Point, nodes: readonly Point[]): Point {
  const spot = { x: after.x + 210, y: after.y };
  for (let step = 0; step < 50; step += 1) {
    const taken = nodes.some((node) => Math.abs(node.x - spot.x) < 105 && Math.abs(node.y - spot.y) < 75);
    if (!taken) break;
    spot.y += 150;
  }
  return spot;
}

export const outputCount = (node: Pick<FlowNode, "outputLabels">): number => Math.max(1, node.outputLabels?.length ?? 0);

/** Teal for the first output or a node without labels, coral for the others. */
export function outputTone(node: Pick<FlowNode, "outputLabels">, index: number): "teal" | "coral" {
  return index === 0 || !node.outputLabels?.length ? "teal" : "coral";
}

/** The first output of `node` with no connection leaving it, else output 0. */
export function freeOutput(node: Pick<FlowNode, "id" | "outputLabels">, connections: readonly Connection[]): number {
  for (let index = 0; index < outputCount(node); index += 1) {
    if (!connections.some((c) => c.from === node.id && outputIndex(c.fromPort) === index)) return index;
  }
  return 0;
}

export const isInputPort = (port: string): boolean => port === inputPort || port === "top";

export interface ConnectRequest {
  from: Pick<FlowNode, "id" | "outputLabels">;
  output: number;
  to: string;
  toPort: string;
  id: string;
}

/**
 * The connections after drawing one from an output to an input. One between the same two nodes
 * from the same output index is replaced; a line back to its own node or to no input adds nothing.
 */
export function connect(connections: readonly Connection[], request: ConnectRequest): { connections: Connection[]; added?: Connection } {
  const { from, output, to, toPort } = request;
  if (from.id === to || !isInputPort(toPort)) return { connections: [...connections] };
  const added: Connection = { id: request.id, from: from.id, fromPort: outputPort(output), to, toPort: inputPort, tone: outputTone(from, output) };
  const label = from.outputLabels?.[output];
  if (label) added.label = label;
  const kept = connections.filter((c) => !(c.from === from.id && c.to === to && outputIndex(c.fromPort) === output && isInputPort(c.toPort)));
  return { connections: [...kept, added], added };
}

/** A drawn connection's id. */
export const drawnConnectionId = (from: string, output: number, to: string, uuid: string): string => `edge:${from}:${outputPort(output)}:${to}:${uuid}`;

const byYThenX = (a: Point, b: Point): number => a.y - b.y || a.x - b.x;

/**
 * The tidy-up layout: longest-path ranks from the nodes nothing leads into, nodes held up by
 * cycles ranked one each after the highest; within a rank, the order of a depth-first walk.
 */
export function tidy(nodes: readonly FlowNode[], connections: readonly Connection[]): Map<string, Point> {
  const ids = new Set(nodes.map((n) => n.id));
  const edges = connections.filter((c) => c.from !== c.to && ids.has(c.from) && ids.has(c.to));
  const incoming = new Map(nodes.map((n) => [n.id, 0]));
  const outgoing = new Map<string, Connection[]>(nodes.map((n) => [n.id, []]));
  for (const edge of edges) {
    incoming.set(edge.to, incoming.get(edge.to)! + 1);
    outgoing.get(edge.from)!.push(edge);
  }
  for (const list of outgoing.values()) list.sort((a, b) => outputIndex(a.fromPort) - outputIndex(b.fromPort));
  const inOrder = (list: FlowNode[]) => [...list].sort(byYThenX);

  const roots = inOrder(nodes.filter((n) => incoming.get(n.id) === 0));
  const rank = new Map<string, number>();
  const waiting = new Map(incoming);
  const queue = roots.map((n) => n.id);
  for (const id of queue) rank.set(id, rank.get(id) ?? 0);
  while (queue.length > 0) {
    const id = queue.shift()!;
    for (const edge of outgoing.get(id)!) {
      rank.set(edge.to, Math.max(rank.get(edge.to) ?? 0, rank.get(id)! + 1));
      const left = waiting.get(edge.to)! - 1;
      waiting.set(edge.to, left);
      if (left === 0) queue.push(edge.to);
    }
  }
  // Nodes still waiting sit on or behind a cycle: each gets a rank of its own after the highest.
  const ranked = new Set(nodes.filter((n) => waiting.get(n.id) === 0).map((n) => n.id));
  for (const id of [...rank.keys()]) if (!ranked.has(id)) rank.delete(id);
  let highest = Math.max(-1, ...rank.values());
  for (const node of inOrder(nodes.filter((n) => !ranked.has(n.id)))) {
    highest += 1;
    rank.set(node.id, highest);
  }

  const visit = new Map<string, number>();
  const walk = (id: string) => {
    if (visit.has(id)) return;
    visit.set(id, visit.size);
    for (const edge of outgoing.get(id)!) walk(edge.to);
  };
  const starts = [...nodes].sort((a, b) => rank.get(a.id)! - rank.get(b.id)! || byYThenX(a, b));
  for (const node of roots) walk(node.id);
  for (const node of starts) walk(node.id);

  const ranks = new Map<number, string[]>();
  for (const node of nodes) {
    const r = rank.get(node.id)!;
    ranks.set(r, [...(ranks.get(r) ?? []), node.id]);
  }
  const fullest = Math.max(0, ...[...ranks.values()].map((list) => list.length));
  const placed = new Map<string, Point>();
  for (const [r, list] of ranks) {
    list.sort((a, b) => visit.get(a)! - visit.get(b)!);
    const offset = ((fullest - list.length) * 150) / 2;
    list.forEach((id, i) => placed.set(id, { x: 80 + 210 * r, y: Math.round(80 + offset + 150 * i) }));
  }
  return placed;
}

/** The next zoom step in `direction`, kept between 50 % and 160 %. */
export function zoomStep(zoom: number, direction: 1 | -1): number {
  const next = Math.round(zoom / zoomSteps.step) * zoomSteps.step + direction * zoomSteps.step;
  return Math.min(zoomSteps.max, Math.max(zoomSteps.min, next));
}

/** The largest zoom step at which `content` fits into `view`. */
export function fitZoom(content: Size, view: Size): number {
  const ratio = Math.min(view.width / Math.max(1, content.width), view.height / Math.max(1, content.height)) * 100;
  const step = Math.floor(ratio / zoomSteps.step) * zoomSteps.step;
  return Math.min(zoomSteps.max, Math.max(zoomSteps.min, step));
}
