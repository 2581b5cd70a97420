// The left-to-right layout and the checks: columns by call order with cycles broken, stacks
// centred against the tallest column, and the five check texts in their order.
import { describe, expect, it } from "vitest";
import { checkServiceMap } from "./checks";
import { arrangeServiceMap } from "./layout";
import type { MapEdge, MapNode, ServiceMap } from "./model";

const node = (id: string, width = 168, height = 64): MapNode => ({ id, type: "service", label: id, x: 0, y: 0, width, height });
const edge = (from: string, to: string): MapEdge => ({ id: `${from}->${to}`, from, to, protocol: "http" });
const map = (nodes: MapNode[], edges: MapEdge[] = [], groups: ServiceMap["groups"] = []): ServiceMap => ({ version: 1, name: "m", nodes, edges, groups });
const positions = (m: ServiceMap) => Object.fromEntries(m.nodes.map((n) => [n.id, [n.x, n.y]]));

describe("arrangeServiceMap", () => {
  it("puts a cycle's first node in column 0 and the node it calls in column 1", () => {
    expect(positions(arrangeServiceMap(map([node("a"), node("b")], [edge("a", "b"), edge("b", "a")])))).toEqual({ a: [40, 40], b: [304, 40] });
  });

  it("gives a node the column after its longest chain, centring the stacks and the narrow node", () => {
    // a → b → d and a → c → d: b and c share column 1; c is wide, so column 1 is wide.
    const arranged = arrangeServiceMap(map([node("a"), node("b"), node("c", 300), node("d")], [edge("a", "b"), edge("a", "c"), edge("b", "d"), edge("c", "d")]));
    const column1 = 40 + 168 + 96;
    expect(positions(arranged)).toEqual({
      a: [40, 92],
      b: [column1 + (300 - 168) / 2, 40],
      c: [column1, 40 + 64 + 40],
      d: [column1 + 300 + 96, 92],
    });
  });

  it("keeps the map's node order in a column and ignores calls to itself", () => {
    const arranged = arrangeServiceMap(map([node("z"), node("y", 168, 100), node("x")], [edge("x", "x"), edge("z", "ghost")]));
    // All three sit in column 0: the self-call and the call to a missing node do not count.
    expect(positions(arranged)).toEqual({ z: [40, 40], y: [40, 144], x: [40, 284] });
  });

  it("counts a longer chain over a shorter one", () => {
    const arranged = arrangeServiceMap(map([node("a"), node("b"), node("c")], [edge("a", "c"), edge("a", "b"), edge("b", "c")]));
    expect(arranged.nodes.map((n) => n.x)).toEqual([40, 304, 568]);
  });

  it("returns a new map and leaves the old one", () => {
    const before = map([node("a"), node("b")], [edge("a", "b")]);
    const after = arrangeServiceMap(before);
    expect(after).not.toBe(before);
    expect(before.nodes[1].x).toBe(0);
    expect(arrangeServiceMap(map([])).nodes).toEqual([]);
  });
});

describe("checkServiceMap", () => {
  it("lists the five kinds of problem in order, each in map order", () => {
    const m = map(
      [node("a"), { ...node("b"), label: "  " }, node("a"), node("c")],
      [{ ...edge("x", "a"), id: "e1" }, { ...edge("a", "y"), id: "e2" }, { ...edge("q", "r"), id: "e3" }],
      [{ id: "g", label: "G", nodeIds: ["a", "gone"] }],
    );
    expect(checkServiceMap(m)).toEqual([
      'Duplicate node id "a".',
      'Node "b" has no label.',
      'Edge "e1" starts at a missing node "x".',
      'Edge "e3" starts at a missing node "q".',
      'Edge "e2" ends at a missing node "y".',
      'Edge "e3" ends at a missing node "r".',
      'Group "G" lists a missing node "gone".',
    ]);
  });

  it("finds nothing in a clean map", () => {
    expect(checkServiceMap(map([node("a"), node("b")], [edge("a", "b")], [{ id: "g", label: "G", nodeIds: ["a"] }]))).toEqual([]);
  });
});
