// Excalidraw: the element fields of the export, its bindings both ways, hashes checked against an
// independent FNV-1a, the export read back, hand-made scenes and the refusals.
import { describe, expect, it } from "vitest";
import { arrangeServiceMap } from "../layout";
import type { ServiceMap } from "../model";
import { exportExcalidraw, importExcalidraw } from "./excalidraw";
import { mixedMap } from "./fixtures";
import { mapFailure } from "./testing";
import { fnv1a } from "./hash";


/** FNV-1a written out again from its definition, to check the one in use. */
function referenceFnv(text: string): number {
  let hash = 0x811c9dc5n;
  for (const byte of new TextEncoder().encode(text)) hash = ((hash ^ BigInt(byte)) * 0x01000193n) % 0x100000000n;
  return Number(hash);
}

const small: ServiceMap = {
  version: 1,
  name: "Small",
  nodes: [
    { id: "web", type: "client", label: "Web", x: 0, y: 0, width: 168, height: 64 },
    { id: "db", type: "database", label: "DB", x: 300, y: 100, width: 168, height: 64, description: "Main", cloud: { provider: "aws", service: "rds" } },
  ],
  edges: [{ id: "e1", from: "web", to: "db", protocol: "sql", label: "reads", async: true }],
  groups: [{ id: "g", label: "Data", nodeIds: ["db"] }],
};

const elements = () => JSON.parse(exportExcalidraw(small)).elements as Record<string, unknown>[];
const byId = (id: string) => elements().find((e) => e.id === id)!;

describe("Excalidraw export", () => {
  it("writes the document frame with the product's address", () => {
    const doc = JSON.parse(exportExcalidraw(small));
    expect([doc.type, doc.version, doc.source, doc.appState, doc.files]).toEqual(["excalidraw", 2, "https://app.quelvar.example", { gridSize: 20, viewBackgroundColor: "#ffffff" }, {}]);
    expect(exportExcalidraw(small).endsWith("}\n")).toBe(true);
    expect(doc.elements.map((e: { id: string }) => e.id)).toEqual(["group-g", "group-g-label", "node-web", "node-web-text", "node-db", "node-db-text", "edge-e1", "edge-e1-label"]);
  });

  it.each(["node-web", "edge-e1", "group-g", "node-db-text", "é"])("seeds %s by FNV-1a over UTF-8, unsigned", (id) => {
    expect(fnv1a(id)).toBe(referenceFnv(id));
    if (id !== "é") expect([byId(id).seed, byId(id).versionNonce]).toEqual([referenceFnv(id), referenceFnv(`${id}:nonce`)]);
  });

  it.each([
    ["node-db", { type: "ellipse", x: 300, y: 100, width: 168, height: 64, backgroundColor: "#fff4e6", strokeStyle: "solid", roundness: { type: 2 }, angle: 0, strokeWidth: 2, fillStyle: "solid", roughness: 1, opacity: 100, frameId: null, isDeleted: false, locked: false, link: null, updated: 1, version: 1 }],
    ["node-web", { type: "rectangle", backgroundColor: "#e7f5ff", roundness: { type: 3 }, boundElements: [{ id: "node-web-text", type: "text" }, { id: "edge-e1", type: "arrow" }] }],
    ["node-db-text", { type: "text", text: "DB\nMain", originalText: "DB\nMain", fontSize: 16, fontFamily: 5, textAlign: "center", verticalAlign: "middle", containerId: "node-db", lineHeight: 1.25, height: 40, width: 152, x: 308, y: 112, boundElements: null, autoResize: true }],
    ["edge-e1", { type: "arrow", strokeStyle: "dashed", roundness: { type: 2 }, startArrowhead: null, endArrowhead: "arrow", elbowed: false, startBinding: { elementId: "node-web", focus: 0, gap: 4 }, endBinding: { elementId: "node-db", focus: 0, gap: 4 }, boundElements: [{ id: "edge-e1-label", type: "text" }] }],
    ["edge-e1-label", { type: "text", text: "SQL: reads", fontSize: 14, containerId: "edge-e1", width: 80, height: 17.5 }],
    ["group-g", { type: "rectangle", x: 268, y: 52, width: 232, height: 144, strokeStyle: "dashed", strokeWidth: 1, strokeColor: "#868e96", roundness: { type: 3 } }],
    ["group-g-label", { type: "text", text: "Data", x: 280, y: 60, width: 40, height: 20, textAlign: "left", verticalAlign: "top", strokeColor: "#868e96", containerId: null }],
  ])("writes %s", (id, fields) => {
    expect(byId(id)).toMatchObject(fields);
  });

  it("carries the map's records in customData", () => {
    expect(byId("node-db").customData).toEqual({ quelvar: { kind: "node", id: "db", type: "database", cloud: { provider: "aws", service: "rds" } } });
    expect(byId("edge-e1").customData).toEqual({ quelvar: { kind: "edge", id: "e1", protocol: "sql", label: "reads", async: true } });
    expect(byId("group-g").customData).toEqual({ quelvar: { kind: "group", id: "g", label: "Data", nodeIds: ["db"] } });
  });

  it("runs the arrow between the border points that face the other node", () => {
    const arrow = byId("edge-e1") as { x: number; y: number; points: [number, number][] };
    // Centres (84, 32) and (384, 132). Web is a box: the line leaves its right side.
    expect(arrow.x).toBeCloseTo(168);
    expect(arrow.y).toBeCloseTo(32 + (84 * 100) / 300);
    const end = { x: arrow.x + arrow.points[1][0], y: arrow.y + arrow.points[1][1] };
    // DB is an ellipse: the end lies on it, on the line between the centres.
    expect(((end.x - 384) / 84) ** 2 + ((end.y - 132) / 32) ** 2).toBeCloseTo(1);
    expect((end.y - 132) / (end.x - 384)).toBeCloseTo(100 / 300);
  });
});

describe("Excalidraw import", () => {
  it("reads its own export back", () => {
    const placed = arrangeServiceMap(mixedMap);
    const { map, warnings } = importExcalidraw(exportExcalidraw(placed));
    expect(warnings).toEqual([]);
    // The node "1st" has a two-line label: its second line comes back as the description.
    const expected = placed.nodes.map((n) => (n.id === "1st" ? { ...n, label: 'Checkout "v2"', description: "beta" } : n));
    expect(map.nodes).toEqual(expected);
    expect(map.edges).toEqual(mixedMap.edges);
    expect(map.groups).toEqual([{ id: "vpc", label: "Private network", nodeIds: ["1st", "db"] }]);
    expect(map.name).toBe("Imported from Excalidraw");
  });

  const scene = (elements: object[]) => JSON.stringify({ type: "excalidraw", elements });
  const shape = (id: string, type: string, extra: object = {}) => ({ id, type, x: 0, y: 0, width: 100, height: 60, ...extra });
  const text = (id: string, value: string, containerId: string | null) => ({ id, type: "text", text: value, originalText: value, containerId });

  it("reads a hand-made scene: types by shape, bound and contained texts, bound arrows", () => {
    const { map, warnings } = importExcalidraw(
      scene([
        shape("r", "rectangle", { boundElements: [{ id: "rt", type: "text" }], x: 10, y: 20 }),
        text("rt", "Orders\nthe service", "r"),
        shape("o", "ellipse", { x: 200 }),
        text("ot", "Store", "o"),
        shape("d", "diamond", { x: 400 }),
        text("dt", "Bus", "d"),
        shape("empty", "rectangle"),
        { ...shape("gone", "rectangle"), isDeleted: true },
        text("free", "a note", null),
        { id: "a1", type: "arrow", startBinding: { elementId: "r" }, endBinding: { elementId: "o" }, strokeStyle: "dashed", boundElements: [{ id: "a1t", type: "text" }] },
        text("a1t", "grpc: Save", "a1"),
        { id: "a2", type: "line", startBinding: { elementId: "o" }, endBinding: { elementId: "d" }, strokeStyle: "dotted" },
        { id: "a3", type: "arrow", startBinding: { elementId: "d" }, endBinding: null },
      ]),
    );
    expect(map.nodes.map((n) => [n.id, n.type, n.label, n.description, n.x, n.y])).toEqual([
      ["r", "service", "Orders", "the service", 10, 20],
      ["o", "database", "Store", undefined, 200, 0],
      ["d", "queue", "Bus", undefined, 400, 0],
    ]);
    expect(map.edges).toEqual([
      { id: "a1", from: "r", to: "o", protocol: "grpc", label: "Save", async: true },
      { id: "a2", from: "o", to: "d", protocol: "other", async: true },
    ]);
    expect(warnings).toEqual([
      'Skipped shape "empty": it has no text.',
      'Skipped text shape "a note": free text does not become a node.',
      'Skipped connection "a3": one of its ends is not a node.',
    ]);
  });

  it("arranges a scene whose shapes all sit at 0,0", () => {
    const { map } = importExcalidraw(scene([shape("a", "rectangle"), text("at", "A", "a"), shape("b", "rectangle"), text("bt", "B", "b")]));
    expect(map.nodes.map((n) => [n.x, n.y])).toEqual([
      [40, 40],
      [40, 140],
    ]);
  });

  it.each([
    ["nope", "The file is not valid Excalidraw JSON."],
    ['{"type":"excalidraw"}', "No Excalidraw elements found in the file."],
    [scene([text("t", "only words", null)]), "The Excalidraw scene has no shapes with text to turn into nodes."],
  ])("refuses %s", (input, message) => {
    expect(mapFailure(() => importExcalidraw(input))).toBe(message);
  });
});
