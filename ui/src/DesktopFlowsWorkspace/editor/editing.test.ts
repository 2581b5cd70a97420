// The editor's changes to a flow: adding after a node, the delete cascade, frames with their pins,
// connections left without an end, and tidying.
import { describe, expect, it } from "vitest";
import { emptyFlow } from "../model/records";
import type { Flow, FlowNode } from "../model/records";
import { addGroup, addNode, deleteNode, drawConnection, labelConnection, moveGroup, moveNode, resizeGroup, tidyFlow, updateNode } from "./editing";

const place = (flow: Flow, templateId: string, x: number, y: number) => {
  const { flow: next, node } = addNode(flow, templateId, { x, y });
  return { flow: next, node: node! };
};

/** A flow of "Set variable" nodes at the given corners, and those nodes in order. */
function flowOf(...corners: Array<[number, number]>) {
  let flow = emptyFlow("F");
  const nodes = corners.map(([x, y]) => {
    const placed = place(flow, "data-variable", x, y);
    flow = placed.flow;
    return placed.node;
  });
  return { start: flow, nodes };
}

describe("adding after a node", () => {
  it("stacks three nodes after an If / Else and joins them to its free outputs in order", () => {
    let { flow } = place(emptyFlow("F"), "logic-if", 100, 100);
    const branch = flow.nodes[0]!;
    const added = [];
    for (let i = 0; i < 3; i += 1) {
      const result = addNode(flow, "data-variable", { x: 0, y: 0 }, branch);
      flow = result.flow;
      added.push(result.node!);
    }
    expect(added.map((n) => [n.x, n.y])).toEqual([[310, 100], [310, 250], [310, 400]]);
    expect(flow.connections.map((c) => [c.fromPort, c.label, c.tone])).toEqual([
      ["output-0", "True", "teal"], ["output-1", "False", "coral"], ["output-0", "True", "teal"],
    ]);
    expect(flow.connections.every((c) => c.id.startsWith(`edge:${branch.id}:output-`))).toBe(true);
  });

  it("places after an end node as if nothing were selected", () => {
    const { flow, node: end } = place(emptyFlow("F"), "end-success", 100, 100);
    const { flow: next, node } = addNode(flow, "data-variable", { x: 458, y: 358 }, end);
    expect([node!.x, node!.y, next.connections.length]).toEqual([458, 358, 0]);
  });

  it("adds nothing for a template the catalogue does not have", () => {
    const flow = emptyFlow("F");
    expect(addNode(flow, "no-such-item", { x: 0, y: 0 })).toEqual({ flow });
  });
});

describe("deleting and connections", () => {
  it("takes a pinned node's connections and pins with it", () => {
    const { start, nodes: [a, b, c] } = flowOf([100, 100], [400, 100], [700, 100]);
    let flow = drawConnection(start, a!.id, 0, b!.id, "input");
    flow = drawConnection(flow, b!.id, 0, c!.id, "input");
    flow = addGroup(flow, { x: 440, y: 140 }).flow;
    flow = moveNode(flow, b!.id, { x: 400, y: 100 });
    expect(flow.groups[0]!.pinnedNodeIds).toEqual([b!.id]);
    const after = deleteNode(flow, b!.id);
    expect(after.connections).toEqual([]);
    expect(after.groups[0]!.pinnedNodeIds).toEqual([]);
    expect(after.nodes.map((n) => n.id)).toEqual([a!.id, c!.id]);
  });

  it("drops connections whose end is gone on the next change, and none drawn onto the node itself", () => {
    const { flow: start, node: a } = place(emptyFlow("F"), "data-variable", 100, 100);
    const stale = { ...start, connections: [{ id: "edge:old", from: a.id, fromPort: "output-0", to: "node:gone", toPort: "input" }] };
    expect(stale.connections.length).toBe(1);
    const flow = updateNode(stale, a.id, { name: "Renamed" });
    expect(flow.connections).toEqual([]);
    expect(drawConnection(flow, a.id, 0, a.id, "input")).toBe(flow);
  });

  it("edits and clears a connection's text", () => {
    const { start, nodes: [a, b] } = flowOf([100, 100], [400, 100]);
    const flow = drawConnection(start, a!.id, 0, b!.id, "input");
    const id = flow.connections[0]!.id;
    expect(labelConnection(flow, id, "  on success ").connections[0]!.label).toBe("on success");
    expect(labelConnection(flow, id, " ").connections[0]).not.toHaveProperty("label");
  });
});

describe("group frames", () => {
  const framed = () => {
    const { start, nodes } = flowOf([200, 200], [300, 250]);
    const [a, b] = nodes as [FlowNode, FlowNode];
    const { flow: withGroup, group } = addGroup(start, { x: 400, y: 300 });
    const flow = moveNode(moveNode(withGroup, a.id, { x: 200, y: 200 }), b.id, { x: 300, y: 250 });
    return { flow, a, b, group };
  };

  it("is made centred in the view with the next number", () => {
    const { group } = framed();
    expect(group).toMatchObject({ label: "Group 1", tone: "blue", x: 120, y: 170, width: 560, height: 260 });
  });

  it("moves its pinned nodes by the same amount", () => {
    const { flow, a, b, group } = framed();
    const moved = moveGroup(flow, group.id, { x: 40, y: 20 });
    const at = (id: string) => moved.nodes.find((n) => n.id === id)!;
    expect([at(a.id).x, at(a.id).y, at(b.id).x, at(b.id).y]).toEqual([240, 220, 340, 270]);
    expect(moved.groups[0]).toMatchObject({ x: 160, y: 190 });
  });

  it("keeps its minimum size", () => {
    const { flow, group } = framed();
    expect(resizeGroup(flow, group.id, { width: 100, height: 50 }).groups[0]).toMatchObject({ width: 260, height: 132 });
  });

  it("unpins a node dropped outside and pins to the topmost frame", () => {
    const { flow: start, a, group } = framed();
    let flow = moveNode(start, a.id, { x: 900, y: 700 });
    expect(flow.groups[0]!.pinnedNodeIds).not.toContain(a.id);
    const top = addGroup(flow, { x: 400, y: 300 });
    flow = moveNode(top.flow, a.id, { x: 360, y: 260 });
    expect(flow.groups.find((g) => g.id === top.group.id)!.pinnedNodeIds).toEqual([a.id]);
    expect(flow.groups.find((g) => g.id === group.id)!.pinnedNodeIds).not.toContain(a.id);
  });

  it("clamps a node placed off the canvas when it is moved, not before", () => {
    const { flow, node } = place(emptyFlow("F"), "data-variable", 100, 100);
    const far = { ...flow, nodes: [{ ...node, x: -500, y: 40 }] };
    expect(moveNode(far, node.id, { x: -480, y: 40 }).nodes[0]).toMatchObject({ x: 18, y: 40 });
  });
});

it("tidies every node of a flow with a cycle to distinct places", () => {
  const { start, nodes } = flowOf([100, 100], [100, 300], [100, 500]);
  const [a, b, c] = nodes as [FlowNode, FlowNode, FlowNode];
  const flow = drawConnection(drawConnection(drawConnection(start, a.id, 0, b.id, "input"), b.id, 0, c.id, "input"), c.id, 0, b.id, "input");
  expect(tidyFlow(flow).nodes.map((n) => [n.x, n.y])).toEqual([[80, 80], [290, 80], [500, 80]]);
});
