// The canvas geometry: placement of new nodes, the replace rule of drawn connections, the growing
// canvas and clamping, the tidy-up layout and the zoom steps.
import { describe, expect, it } from "vitest";
import { newNode } from "../model/factory";
import type { Connection, FlowNode } from "../model/records";
import {
  addAfterPosition, canvasSize, clampPosition, clickAddPosition, connect, dropPosition, fitZoom, freeOutput, tidy, zoomStep,
} from "./geometry";

const node = (id: string, x: number, y: number, templateId = "data-variable"): FlowNode => ({ ...newNode(templateId, { x, y })!, id });
const edge = (from: string, to: string, output = 0): Connection => ({
  id: `edge:${from}:${to}:${output}`, from, fromPort: `output-${output}`, to, toPort: "input",
});

describe("new node positions", () => {
  it.each([
    [0, 458, 358], [1, 494, 358], [2, 530, 358], [3, 458, 394], [4, 494, 394], [5, 530, 394], [6, 458, 430],
  ])("click-add with %i nodes on the canvas lands at (%i, %i)", (count, x, y) => {
    expect(clickAddPosition({ x: 500, y: 400 }, count)).toEqual({ x, y });
  });

  it("centres a dropped card on the drop point, in whole units", () => {
    expect(dropPosition({ x: 600, y: 300 })).toEqual({ x: 558, y: 258 });
    expect(dropPosition({ x: 600.6, y: 300.2 })).toEqual({ x: 559, y: 258 });
  });

  it.each([
    ["free spot", [], { x: 310, y: 100 }],
    ["one below", [{ x: 310, y: 100 }], { x: 310, y: 250 }],
    ["two below", [{ x: 310, y: 100 }, { x: 310, y: 250 }], { x: 310, y: 400 }],
    ["near, not on the spot", [{ x: 400, y: 160 }], { x: 310, y: 250 }],
    ["just out of reach", [{ x: 415, y: 175 }], { x: 310, y: 100 }],
  ])("add-after: %s", (_name, others, expected) => {
    expect(addAfterPosition({ x: 100, y: 100 }, others)).toEqual(expected);
  });

  it("add-after gives up after 50 steps down", () => {
    const column = Array.from({ length: 60 }, (_, i) => ({ x: 310, y: 100 + 150 * i }));
    expect(addAfterPosition({ x: 100, y: 100 }, column)).toEqual({ x: 310, y: 100 + 150 * 50 });
  });

  it("joins from the first free output, else output 0", () => {
    const branch = node("if", 100, 100, "logic-if");
    expect(freeOutput(branch, [])).toBe(0);
    expect(freeOutput(branch, [edge("if", "a", 0)])).toBe(1);
    expect(freeOutput(branch, [edge("if", "a", 0), edge("if", "b", 1)])).toBe(0);
    expect(freeOutput(node("v", 0, 0), [edge("v", "a")])).toBe(0);
  });
});

describe("drawing a connection", () => {
  const branch = node("if", 100, 100, "logic-if");
  const draw = (connections: Connection[], output: number, to: string, toPort = "input") =>
    connect(connections, { from: branch, output, to, toPort, id: `new-${output}-${to}` });

  it("takes the output's label and tone", () => {
    expect(draw([], 0, "b").added).toMatchObject({ from: "if", fromPort: "output-0", to: "b", toPort: "input", label: "True", tone: "teal" });
    expect(draw([], 1, "b").added).toMatchObject({ fromPort: "output-1", label: "False", tone: "coral" });
    const plain = connect([], { from: node("v", 0, 0), output: 0, to: "b", toPort: "top", id: "x" }).added!;
    expect([plain.tone, plain.label, plain.toPort]).toEqual(["teal", undefined, "input"]);
  });

  it.each([
    ["the same output again replaces", [edge("if", "b", 0)], 0, "b", ["new-0-b"]],
    ["an older port name counts as the input", [{ ...edge("if", "b", 0), toPort: "top" }], 0, "b", ["new-0-b"]],
    ["another output adds", [edge("if", "b", 1)], 0, "b", ["edge:if:b:1", "new-0-b"]],
    ["another target adds", [edge("if", "c", 0)], 0, "b", ["edge:if:c:0", "new-0-b"]],
  ])("%s", (_name, existing, output, to, ids) => {
    expect(draw(existing, output, to).connections.map((c) => c.id)).toEqual(ids);
  });

  it("adds nothing on the node itself or off an input port", () => {
    expect(draw([edge("if", "b")], 0, "if")).toEqual({ connections: [edge("if", "b")] });
    expect(draw([], 0, "b", "output-0").added).toBeUndefined();
  });
});

describe("canvas size and clamping", () => {
  it.each([
    ["empty", [], [], 980, 900],
    ["a node far right", [{ x: 2000, y: 100 }], [], 2304, 900],
    ["a node far down", [{ x: 0, y: 1000 }], [], 980, 1304],
    ["a group beyond the nodes", [{ x: 100, y: 100 }], [{ x: 900, y: 800, width: 560, height: 260 }], 1680, 1280],
  ])("%s", (_name, nodes, groups, width, height) => {
    const frames = groups.map((g) => ({ ...g, id: "g", label: "G", tone: "blue" as const, pinnedNodeIds: [] }));
    expect(canvasSize(nodes, frames)).toEqual({ width, height });
  });

  it.each([
    [{ x: -40, y: 5 }, { x: 18, y: 18 }],
    [{ x: 5000, y: 5000 }, { x: 878, y: 798 }],
    [{ x: 200.4, y: 300.6 }, { x: 200, y: 301 }],
  ])("keeps %o inside the canvas as %o", (point, expected) => {
    expect(clampPosition(point, { width: 980, height: 900 })).toEqual(expected);
  });

  it("clamps against the canvas grown by the nodes, not the smallest one", () => {
    const size = canvasSize([{ x: 2000, y: 100 }]);
    expect(clampPosition({ x: 2100, y: 100 }, size)).toEqual({ x: 2100, y: 100 });
  });
});

describe("tidy up layout", () => {
  const layout = (nodes: FlowNode[], connections: Connection[]) =>
    Object.fromEntries([...tidy(nodes, connections)].map(([id, p]) => [id, [p.x, p.y]]));

  it("puts a chain in one row", () => {
    const nodes = [node("c", 0, 0), node("a", 500, 500), node("b", 10, 900)];
    expect(layout(nodes, [edge("a", "b"), edge("b", "c")])).toEqual({ a: [80, 80], b: [290, 80], c: [500, 80] });
  });

  it("stacks a fork in output order and centres the narrower ranks", () => {
    const nodes = [node("if", 0, 0, "logic-if"), node("no", 0, 0), node("yes", 0, 900), node("end", 0, 0)];
    const links = [edge("if", "no", 1), edge("if", "yes", 0), edge("yes", "end"), edge("no", "end")];
    expect(layout(nodes, links)).toEqual({ if: [80, 155], yes: [290, 80], no: [290, 230], end: [500, 155] });
  });

  it("takes two roots by y, then x, and ranks by the longest path", () => {
    const nodes = [node("late", 300, 400), node("early", 900, 100), node("mid", 0, 0), node("tail", 0, 0)];
    const links = [edge("early", "mid"), edge("mid", "tail"), edge("late", "tail")];
    expect(layout(nodes, links)).toEqual({ early: [80, 80], late: [80, 230], mid: [290, 155], tail: [500, 155] });
  });

  it("places every node of a cycle, one rank each after the highest", () => {
    const nodes = [node("a", 100, 100), node("b", 100, 300), node("c", 100, 500)];
    expect(layout(nodes, [edge("a", "b"), edge("b", "c"), edge("c", "b")])).toEqual({ a: [80, 80], b: [290, 80], c: [500, 80] });
    const ring = [node("x", 0, 200), node("y", 0, 100)];
    expect(layout(ring, [edge("x", "y"), edge("y", "x")])).toEqual({ y: [80, 80], x: [290, 80] });
  });

  it("ignores self-loops and keeps isolated nodes", () => {
    const nodes = [node("a", 0, 0), node("b", 0, 10), node("alone", 0, 50)];
    expect(layout(nodes, [edge("a", "a"), edge("a", "b")])).toEqual({ a: [80, 80], alone: [80, 230], b: [290, 155] });
  });

  it("ignores connections to nodes that are gone", () => {
    expect(layout([node("a", 0, 0)], [edge("a", "ghost"), edge("ghost", "a")])).toEqual({ a: [80, 80] });
  });
});

describe("zoom", () => {
  it.each([
    [100, 1, 110], [150, 1, 160], [160, 1, 160], [100, -1, 90], [50, -1, 50]
  ])("from %i %% one step %i gives %i %%", (zoom, direction, expected) => {
    expect(zoomStep(zoom, direction as 1 | -1)).toBe(expected);
  });

  it("fits to the largest step that shows everything", () => {
    expect(fitZoom({ width: 1000, height: 500 }, { width: 800, height: 800 })).toBe(80);
    expect(fitZoom({ width: 100, height: 100 }, { width: 800, height: 800 })).toBe(160);
    expect(fitZoom({ width: 10000, height: 100 }, { width: 800, height: 800 })).toBe(50);
  });
});
