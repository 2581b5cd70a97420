// Changes the editor makes to a flow: adding, moving and deleting nodes, drawing and relabelling
// connections, group frames and their pins, tidying. Each returns a new flow and leaves the old one.
import { newNode } from "../model/factory";
import { groupDefault, groupMinimum, newUuid, outputIndex, type Connection, type Flow, type FlowNode, type GroupFrame } from "../model/records";
import { editorTexts } from "./strings";
import {
  addAfterPosition, canvasSize, card, clampFrame, clampPosition, connect, drawnConnectionId, freeOutput, tidy, type Point, type Size,
} from "./geometry";

const sizeOf = (flow: Flow): Size => canvasSize(flow.nodes, flow.groups);

/** Connections whose ends are both still steps of the flow. */
export function liveConnections(flow: Pick<Flow, "nodes" | "connections">): Connection[] {
  const ids = new Set(flow.nodes.map((n) => n.id));
  return flow.connections.filter((c) => ids.has(c.from) && ids.has(c.to));
}

/** Every change goes through here, so a connection left without an end goes with the next one. */
function changed(flow: Flow, next: Partial<Flow>): Flow {
  const merged = { ...flow, ...next };
  return { ...merged, connections: liveConnections(merged) };
}

/** A node from the catalogue at `at`; with `after` (not an end node) it goes right of it, joined from its first free output. */
export function addNode(flow: Flow, templateId: string, at: Point, after?: FlowNode): { flow: Flow; node?: FlowNode } {
  const follow = after && after.category !== "end" ? after : undefined;
  const made = newNode(templateId, follow ? addAfterPosition(follow, flow.nodes) : at);
  if (!made) return { flow };
  const node = { ...made, ...clampPosition(made, canvasSize([...flow.nodes, made], flow.groups)) };
  let connections = flow.connections;
  if (follow) {
    const output = freeOutput(follow, connections);
    connections = connect(connections, { from: follow, output, to: node.id, toPort: "input", id: drawnConnectionId(follow.id, output, node.id, newUuid()) }).connections;
  }
  return { flow: changed(flow, { nodes: [...flow.nodes, node], connections }), node };
}

export function drawConnection(flow: Flow, fromId: string, output: number, toId: string, toPort: string): Flow {
  const from = flow.nodes.find((n) => n.id === fromId);
  if (!from || !flow.nodes.some((n) => n.id === toId)) return flow;
  const { connections, added } = connect(flow.connections, { from, output, to: toId, toPort, id: drawnConnectionId(fromId, output, toId, newUuid()) });
  return added ? changed(flow, { connections }) : flow;
}

export const deleteConnection = (flow: Flow, id: string): Flow => changed(flow, { connections: flow.connections.filter((c) => c.id !== id) });

/** The connection with `label`, or with none when it is empty. */
function withLabel(connection: Connection, label: string | undefined): Connection {
  const next = { ...connection };
  delete next.label;
  return label ? { ...next, label } : next;
}

export function labelConnection(flow: Flow, id: string, label: string): Flow {
  const text = label.trim();
  return changed(flow, {
    connections: flow.connections.map((c) => (c.id === id ? withLabel(c, text) : c)),
  });
}

/** A node goes with its connections and its pins in group frames. */
export function deleteNode(flow: Flow, id: string): Flow {
  return changed(flow, {
    nodes: flow.nodes.filter((n) => n.id !== id),
    connections: flow.connections.filter((c) => c.from !== id && c.to !== id),
    groups: flow.groups.map((g) => (g.pinnedNodeIds.includes(id) ? { ...g, pinnedNodeIds: g.pinnedNodeIds.filter((p) => p !== id) } : g)),
  });
}

export function updateNode(flow: Flow, id: string, change: Partial<Pick<FlowNode, "name" | "description" | "configJson">>): Flow {
  return changed(flow, { nodes: flow.nodes.map((n) => (n.id === id ? { ...n, ...change } : n)) });
}

/** New output labels; the node's outgoing connections take the label of their output. */
export function setOutputLabels(flow: Flow, nodeId: string, labels: readonly string[]): Flow {
  return changed(flow, {
    nodes: flow.nodes.map((n) => (n.id === nodeId ? { ...n, outputLabels: [...labels] } : n)),
    connections: flow.connections.map((c) => (c.from === nodeId ? withLabel(c, labels[outputIndex(c.fromPort)]) : c)),
  });
}

const centre = (p: Point): Point => ({ x: p.x + card / 2, y: p.y + card / 2 });
const inside = (p: Point, g: GroupFrame): boolean => p.x >= g.x && p.x <= g.x + g.width && p.y >= g.y && p.y <= g.y + g.height;

/**
 * A node dropped at `to`, kept inside the canvas. Its centre inside a frame pins it there (the
 * topmost frame, drawn last); outside every frame it is pinned nowhere.
 */
export function moveNode(flow: Flow, id: string, to: Point): Flow {
  const node = flow.nodes.find((n) => n.id === id);
  if (!node) return flow;
  const at = clampPosition(to, sizeOf(flow));
  const frame = [...flow.groups].reverse().find((g) => inside(centre(at), g));
  return changed(flow, {
    nodes: flow.nodes.map((n) => (n.id === id ? { ...n, ...at } : n)),
    groups: flow.groups.map((g) => {
      const pinned = g.pinnedNodeIds.filter((p) => p !== id);
      return { ...g, pinnedNodeIds: g === frame ? [...pinned, id] : pinned };
    }),
  });
}

/** A frame moved by (dx, dy) takes its pinned nodes along, each kept inside the canvas. */
export function moveGroup(flow: Flow, id: string, by: Point): Flow {
  const group = flow.groups.find((g) => g.id === id);
  if (!group) return flow;
  const size = sizeOf(flow);
  const at = clampFrame({ x: group.x + by.x, y: group.y + by.y }, group, size);
  const dx = at.x - group.x;
  const dy = at.y - group.y;
  const pinned = new Set(group.pinnedNodeIds);
  return changed(flow, {
    groups: flow.groups.map((g) => (g.id === id ? { ...g, ...at } : g)),
    nodes: flow.nodes.map((n) => (pinned.has(n.id) ? { ...n, ...clampPosition({ x: n.x + dx, y: n.y + dy }, size) } : n)),
  });
}

/** A frame resized, never below its minimum nor past the canvas. */
export function resizeGroup(flow: Flow, id: string, to: Size): Flow {
  const size = sizeOf(flow);
  return changed(flow, {
    groups: flow.groups.map((g) =>
      g.id !== id
        ? g
        : {
            ...g,
            width: Math.max(groupMinimum.width, Math.min(Math.round(to.width), size.width - g.x)),
            height: Math.max(groupMinimum.height, Math.min(Math.round(to.height), size.height - g.y)),
          },
    ),
  });
}

/** A new frame "Group {n}" centred on `viewCentre`. */
export function addGroup(flow: Flow, viewCentre: Point): { flow: Flow; group: GroupFrame } {
  const corner = clampFrame({ x: viewCentre.x - groupDefault.width / 2, y: viewCentre.y - groupDefault.height / 2 }, groupDefault, sizeOf(flow));
  const group: GroupFrame = {
    id: `group:${newUuid()}`,
    label: editorTexts.groupNumbered(flow.groups.length + 1),
    tone: "blue",
    ...corner,
    ...groupDefault,
    pinnedNodeIds: [],
  };
  return { flow: changed(flow, { groups: [...flow.groups, group] }), group };
}

export const deleteGroup = (flow: Flow, id: string): Flow => changed(flow, { groups: flow.groups.filter((g) => g.id !== id) });

export function renameGroup(flow: Flow, id: string, label: string): Flow {
  return changed(flow, { groups: flow.groups.map((g) => (g.id === id ? { ...g, label: label.trim() || g.label } : g)) });
}

export function tidyFlow(flow: Flow): Flow {
  const placed = tidy(flow.nodes, flow.connections);
  return changed(flow, { nodes: flow.nodes.map((n) => ({ ...n, ...placed.get(n.id)! })) });
}
