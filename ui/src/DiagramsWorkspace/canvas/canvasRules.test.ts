// The canvas's rules as tables: the grid, free places, new connections, removing a node, zoom steps
// and framing.
import { describe, expect, it } from "vitest";
import type { MapNode, ServiceMap } from "../serviceMap";
import { addNode, deleteNode, droppedEntry, fitView, freePlace, newEdge, providersUsed, readTags, searchCatalogue, showsAll, snap, zoomAround, zoomStep } from "./canvasRules";

const box = (id: string, x: number, y: number, type: MapNode["type"] = "service"): MapNode => ({ id, type, label: id, x, y, width: 168, height: 64 });
const mapOf = (nodes: MapNode[], edges: ServiceMap["edges"] = [], groups: ServiceMap["groups"] = []): ServiceMap => ({ version: 1, name: "M", nodes, edges, groups });
const size = { width: 168, height: 64 };

describe("snap", () => {
  it.each([
    [0, 0],
    [3.9, 0],
    [4, 8],
    [77, 80],
    [-3, 0],
    [-5, -8],
    [-12, -8],
    [-13, -16],
  ])("%d snaps to %d", (value, snapped) => {
    expect(Object.is(snap(value), snapped)).toBe(true);
  });
});

describe("freePlace", () => {
  const wanted = { x: 0, y: 0 };
  it.each<[string, MapNode[], { x: number; y: number }]>([
    ["an empty map", [], { x: 0, y: 0 }],
    ["the first place taken: one row down", [box("a", 0, 0)], { x: 0, y: 88 }],
    // 168 + 24 = 192 apart horizontally is touching the grown box: still free.
    ["a node exactly 24 to the right of the place", [box("a", 192, 0)], { x: 0, y: 0 }],
    ["a node 23 to the right of the place", [box("a", 191, 0)], { x: 0, y: 88 }],
    ["a node exactly 24 below", [box("a", 0, 88)], { x: 0, y: 0 }],
    ["column 0 full: the next column", Array.from({ length: 12 }, (_, r) => box(`n${r}`, 0, r * 88)), { x: 216, y: 0 }],
    ["all 144 places taken: the wanted point", Array.from({ length: 144 }, (_, i) => box(`n${i}`, Math.floor(i / 12) * 216, (i % 12) * 88)), { x: 0, y: 0 }],
  ])("%s", (_, nodes, expected) => {
    expect(freePlace(mapOf(nodes), wanted, size)).toEqual(expected);
  });

  it("adds two services of one type with numbered ids, the second one row below, on the grid", () => {
    const first = addNode(mapOf([]), { type: "service", label: "Service" }, { x: 403, y: 301 });
    const second = addNode(first.map, { type: "service", label: "Service" }, { x: 403, y: 301 });
    expect(second.map.nodes.map((n) => [n.id, n.label, n.width, n.height])).toEqual([
      ["service", "Service", 168, 64],
      ["service_2", "Service", 168, 64],
    ]);
    const [a, b] = second.map.nodes;
    expect([a.x, a.y]).toEqual([320, 272]);
    expect([b.x, b.y]).toEqual([a.x, a.y + 88]);
    for (const v of [a.x, a.y, b.x, b.y]) expect(v % 8).toBe(0);
  });

  it("keeps the cloud of a palette entry and does not share the object it was given", () => {
    const cloud = { provider: "aws" as const, service: "lambda" };
    const { node } = addNode(mapOf([]), { type: "service", label: "Lambda", cloud }, { x: 0, y: 0 });
    expect(node.cloud).toEqual(cloud);
    expect(node.cloud).not.toBe(cloud);
  });
});

describe("newEdge", () => {
  const nodes = [box("web", 0, 0, "client"), box("orders", 0, 100), box("orders_db", 0, 200, "database"), box("events", 0, 300, "queue"), box("pay", 0, 400, "external")];
  it.each([
    ["to a database", "web", "orders_db", { id: "e1", from: "web", to: "orders_db", protocol: "sql" }],
    ["to a queue: kafka, asynchronous", "orders", "events", { id: "e1", from: "orders", to: "events", protocol: "kafka", async: true }],
    ["to an external API", "orders", "pay", { id: "e1", from: "orders", to: "pay", protocol: "http" }],
    ["to a service", "web", "orders", { id: "e1", from: "web", to: "orders", protocol: "http" }],
  ])("%s", (_, from, to, expected) => {
    expect(newEdge(mapOf(nodes), from, to)).toEqual(expected);
  });

  it.each([
    ["to itself", "web", "web"],
    ["the same caller and callee again, whatever the protocol", "web", "orders"],
    ["from a node that is not there", "ghost", "orders"],
    ["to a node that is not there", "web", "ghost"],
  ])("makes nothing %s", (_, from, to) => {
    const map = mapOf(nodes, [{ id: "e1", from: "web", to: "orders", protocol: "grpc" }]);
    expect(newEdge(map, from, to)).toBeNull();
  });

  it("numbers from the edge count plus one, skipping numbers that are taken", () => {
    const edges = [
      { id: "e3", from: "web", to: "orders", protocol: "http" as const },
      { id: "x", from: "orders", to: "pay", protocol: "http" as const },
    ];
    expect(newEdge(mapOf(nodes, edges), "orders", "orders_db")?.id).toBe("e4");
    expect(newEdge(mapOf(nodes, [edges[1]]), "orders", "orders_db")?.id).toBe("e2");
  });
});

describe("deleteNode", () => {
  it("removes the node, its edges both ways and its group membership, and keeps the rest", () => {
    const map = mapOf(
      [box("web", 0, 0), box("orders", 0, 100), box("db", 0, 200)],
      [
        { id: "e1", from: "web", to: "orders", protocol: "http" },
        { id: "e2", from: "orders", to: "db", protocol: "sql" },
        { id: "e3", from: "web", to: "db", protocol: "sql" },
      ],
      [
        { id: "g1", label: "VPC", nodeIds: ["orders", "db"] },
        { id: "g2", label: "Edge", nodeIds: ["web"] },
      ],
    );
    const after = deleteNode(map, "orders");
    expect(after.nodes.map((n) => n.id)).toEqual(["web", "db"]);
    expect(after.edges.map((e) => e.id)).toEqual(["e3"]);
    expect(after.groups).toEqual([
      { id: "g1", label: "VPC", nodeIds: ["db"] },
      { id: "g2", label: "Edge", nodeIds: ["web"] },
    ]);
    expect(map.nodes).toHaveLength(3);
  });
});

describe("zoom", () => {
  it.each([
    [1, 1, 1.1],
    [1, -1, 1 / 1.1],
    [2.4, 1, 2.5],
    [2.5, 5, 2.5],
    [0.26, -1, 0.25],
    [0.25, -30, 0.25],
  ])("from %d by %d steps gives %d", (zoom, steps, expected) => {
    expect(zoomStep(zoom, steps)).toBeCloseTo(expected, 10);
  });

  it("stops at 2.5 after thirty steps in and at 0.25 after thirty out", () => {
    let zoom = 1;
    for (let i = 0; i < 30; i += 1) zoom = zoomStep(zoom, 1);
    expect(zoom).toBe(2.5);
    for (let i = 0; i < 30; i += 1) zoom = zoomStep(zoom, -1);
    expect(zoom).toBe(0.25);
  });

  it("keeps the map point under the pointer in place", () => {
    const view = { x: 30, y: -20, zoom: 1 };
    const at = { x: 400, y: 300 };
    const mapPoint = { x: (at.x - view.x) / view.zoom, y: (at.y - view.y) / view.zoom };
    const next = zoomAround(view, 3, at);
    expect(next.zoom).toBeCloseTo(1.331);
    expect(mapPoint.x * next.zoom + next.x).toBeCloseTo(at.x);
    expect(mapPoint.y * next.zoom + next.y).toBeCloseTo(at.y);
  });
});

describe("fitView", () => {
  const viewport = { width: 1000, height: 600 };
  it.each([
    ["tiny bounds: at most 1.5", { x: 10, y: 10, width: 20, height: 20 }, 1.5],
    ["bounds that fit at 1: the smaller ratio", { x: 0, y: 0, width: 920, height: 200 }, 1],
    ["huge bounds: at least 0.25", { x: -5000, y: -5000, width: 100000, height: 80000 }, 0.25],
  ])("%s", (_, bounds, zoom) => {
    const view = fitView(bounds, viewport);
    expect(view.zoom).toBeCloseTo(zoom);
    // The centre of the bounds is the centre of the viewport.
    expect((bounds.x + bounds.width / 2) * view.zoom + view.x).toBeCloseTo(500);
    expect((bounds.y + bounds.height / 2) * view.zoom + view.y).toBeCloseTo(300);
  });

  it("frames every node of a wide map with the margin, and says so", () => {
    const bounds = { x: 0, y: 0, width: 3000, height: 900 };
    const view = fitView(bounds, viewport);
    expect(showsAll(view, bounds, viewport)).toBe(true);
    expect(showsAll({ x: 0, y: 0, zoom: 1 }, bounds, viewport)).toBe(false);
    expect(bounds.x * view.zoom + view.x).toBeGreaterThanOrEqual(40 * view.zoom - 1e-9);
  });
});

describe("readTags", () => {
  it.each([
    ["a, b,,c ", ["a", "b", "c"]],
    ["", []],
    [" , ,", []],
    ["one", ["one"]],
  ])("%j reads as %j", (text, tags) => {
    expect(readTags(text)).toEqual(tags);
  });
});

describe("the palette", () => {
  it("lists one provider's entries without a query, and every provider's matches with one", () => {
    expect(new Set(searchCatalogue("", "gcp").map((e) => e.provider))).toEqual(new Set(["gcp"]));
    const queues = searchCatalogue("queue", "gcp");
    expect(new Set(queues.map((e) => e.provider)).size).toBeGreaterThan(1);
    expect(queues.map((e) => `${e.provider} ${e.label}`)).toEqual(expect.arrayContaining(["aws Simple Queue Service", "alibaba Message Queue (RocketMQ)"]));
  });

  it("needs every word of the query, in the label, the id or the category", () => {
    expect(searchCatalogue("lambda", "azure").map((e) => `${e.provider}:${e.id}`)).toEqual(["aws:lambda"]);
    expect(searchCatalogue("queue rocketmq", "aws").map((e) => `${e.provider}:${e.id}`)).toEqual(["alibaba:rocketmq"]);
    expect(searchCatalogue("Application integration sqs", "gcp").map((e) => `${e.provider}:${e.id}`)).toEqual(["aws:sqs"]);
    expect(searchCatalogue("queue nonsense", "aws")).toEqual([]);
  });

  it.each([
    ["aws:lambda", "aws:lambda"],
    ["aws:nonsense", undefined],
    ["lambda", undefined],
    ["", undefined],
    ["file:///etc/passwd", undefined],
  ])("a drop of %j names %j", (data, expected) => {
    const entry = droppedEntry(data);
    expect(entry && `${entry.provider}:${entry.id}`).toBe(expected);
  });

  it("lists the providers used in the table's order", () => {
    const nodes = [
      { ...box("a", 0, 0), cloud: { provider: "kubernetes" as const, service: "ingress" } },
      { ...box("b", 0, 0), cloud: { provider: "aws" as const, service: "s3" } },
      box("c", 0, 0),
      { ...box("d", 0, 0), cloud: { provider: "aws" as const, service: "lambda" } },
    ];
    expect(providersUsed(mapOf(nodes))).toEqual(["aws", "kubernetes"]);
  });
});
