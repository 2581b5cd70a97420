// The normaliser and the writer of the map's own JSON: what every kind of stray input becomes,
// the warnings that say so, the refusals, and writing that reads back to the same bytes.
import { describe, expect, it } from "vitest";
import { ServiceMapError, type ServiceMap } from "./model";
import { readServiceMap } from "./reader";
import { writeServiceMap } from "./writer";

function failure(value: unknown): Error {
  try {
    readServiceMap(value);
  } catch (error) {
    return error as Error;
  }
  throw new Error("expected the read to fail");
}

const placed = (extra: Record<string, unknown>) => ({ x: 0, y: 0, ...extra });

describe("readServiceMap", () => {
  it("gives the acceptance map: ids for repeated edges, labels, the layout and one final line break", () => {
    const text = '{"nodes":[{"id":"a"},{"id":"b","x":10,"y":10}],"edges":[{"from":"a","to":"b"},{"from":"a","to":"b"}]}';
    const { map, warnings } = readServiceMap(text);
    expect(warnings).toEqual([]);
    expect(map.edges.map((e) => e.id)).toEqual(["a->b", "a->b'"]);
    expect(map.nodes.map((n) => [n.id, n.label, n.x, n.y])).toEqual([
      ["a", "a", 40, 40],
      ["b", "b", 304, 40],
    ]);
    const written = writeServiceMap(map);
    expect(written.endsWith("}\n")).toBe(true);
    expect(written.endsWith("\n\n")).toBe(false);
    expect(writeServiceMap(readServiceMap(written).map)).toBe(written);
  });

  it.each([
    ["text that is not JSON", "nope", "The file is not valid JSON."],
    ["a list", "[1]", "A service map must be a JSON object."],
    ["null", null, "A service map must be a JSON object."],
    ["an object without nodes", "{}", 'A service map needs a "nodes" array.'],
    ["nodes that are no list", { nodes: {} }, 'A service map needs a "nodes" array.'],
  ])("refuses %s", (_, value, message) => {
    const error = failure(value);
    expect(error).toBeInstanceOf(ServiceMapError);
    expect(error.name).toBe("ServiceMapError");
    expect(error.message).toBe(message);
  });

  it.each([
    ["x present but y missing arranges", [{ id: "a", x: 500 }], { x: 40, y: 40 }, true],
    ["both at 0,0 stays", [placed({ id: "a" })], { x: 0, y: 0 }, false],
    ["a width of 39 takes the default", [placed({ id: "a", width: 39, height: 24 })], { width: 168, height: 24 }, false],
    ["a width of text takes the default", [placed({ id: "a", width: "wide", height: 23 })], { width: 168, height: 64 }, false],
    ["a width that is not finite takes the default", [placed({ id: "a", width: Infinity })], { width: 168 }, false],
    ["cloud as text", [placed({ id: "a", cloud: "aws:lambda" })], { cloud: { provider: "aws", service: "lambda" } }, false],
    ["cloud as a pair", [placed({ id: "a", cloud: { provider: "gcp", service: "cloud_run", extra: 1 } })], { cloud: { provider: "gcp", service: "cloud_run" } }, false],
    ["a label that is no text becomes the id", [placed({ id: "a", label: 7 })], { label: "a" }, false],
    ["an empty label becomes the id", [placed({ id: "a", label: "" })], { label: "a" }, false],
    ["an id with blanks is trimmed", [placed({ id: "  a  " })], { id: "a", label: "a" }, false],
  ])("node: %s", (_, nodes: Record<string, unknown>[], expected, arranged) => {
    const { map, warnings } = readServiceMap({ nodes });
    expect(map.nodes[0]).toMatchObject(expected);
    expect(warnings).toEqual([]);
    if (!arranged) expect([map.nodes[0].x, map.nodes[0].y]).toEqual([nodes[0].x ?? 0, nodes[0].y ?? 0]);
  });

  it.each([
    ["an unknown cloud service", { cloud: "aws:nope" }, "cloud"],
    ["empty links", { links: {} }, "links"],
    ["links with only empty entries", { links: { url: "", requestIds: ["", 3] } }, "links"],
    ["tags of empty texts", { tags: ["", 4] }, "tags"],
    ["an empty description", { description: "" }, "description"],
  ])("drops %s without a word", (_, extra, key) => {
    const { map, warnings } = readServiceMap({ nodes: [placed({ id: "a", ...extra })] });
    expect(Object.keys(map.nodes[0])).not.toContain(key);
    expect(warnings).toEqual([]);
  });

  it("keeps valid optional keys, non-empty tags and links in their order", () => {
    const { map } = readServiceMap({
      nodes: [
        placed({
          id: "a",
          description: "d",
          tags: ["", "edge", "core"],
          links: { url: "https://x", requestIds: ["r1", ""], collectionId: "c1", unknown: "u" },
        }),
      ],
    });
    expect(map.nodes[0]).toMatchObject({ description: "d", tags: ["edge", "core"], links: { url: "https://x", requestIds: ["r1"], collectionId: "c1" } });
    expect(writeServiceMap(map)).toContain('"links": {\n        "collectionId": "c1",\n        "url": "https://x",\n        "requestIds": [\n          "r1"');
  });

  it("warns about each node, connection and group it drops or changes", () => {
    const { map, warnings } = readServiceMap({
      nodes: [placed({ id: "a" }), "junk", placed({ id: 5 }), placed({ id: "  " }), placed({ id: "a" }), placed({ id: "b", type: "lambda" })],
      edges: [
        { from: "a", to: "b", protocol: "https" },
        { from: "a", to: "zz" },
        7,
        { id: " e ", from: "b", to: "a", protocol: "grpc", label: "", async: "true" },
      ],
      groups: [{ id: "g", nodeIds: ["a", "ghost", 3] }, { id: "g" }, { label: "no id" }],
    });
    expect(warnings).toEqual([
      "Skipped node 2: it has no id.",
      "Skipped node 3: it has no id.",
      "Skipped node 4: it has no id.",
      'Skipped node "a": that id is already used.',
      'Node "b" had an unknown type "lambda" and became a Service.',
      'Connection "a->b" had an unknown protocol "https" and became Other.',
      "Skipped connection 2: it does not join two nodes of the map.",
      "Skipped connection 3: it does not join two nodes of the map.",
      'Group "g" listed "ghost", which is not a node of the map.',
      'Group "g" listed "3", which is not a node of the map.',
      "Skipped group 2: it has no id or a repeated one.",
      "Skipped group 3: it has no id or a repeated one.",
    ]);
    expect(map.nodes.map((n) => [n.id, n.type])).toEqual([
      ["a", "service"],
      ["b", "service"],
    ]);
    expect(map.edges).toEqual([
      { id: "a->b", from: "a", to: "b", protocol: "other" },
      { id: "e", from: "b", to: "a", protocol: "grpc" },
    ]);
    expect(map.groups).toEqual([{ id: "g", label: "g", nodeIds: ["a"] }]);
  });

  it("gives a third copy of an edge two apostrophes and keeps async only when true", () => {
    const edge = { from: "a", to: "b" };
    const { map } = readServiceMap({ nodes: [placed({ id: "a" }), placed({ id: "b" })], edges: [edge, { ...edge, async: true }, { ...edge, async: 1 }] });
    expect(map.edges.map((e) => [e.id, e.async])).toEqual([
      ["a->b", undefined],
      ["a->b'", true],
      ["a->b''", undefined],
    ]);
  });

  it("keeps a node listed by two groups in both lists", () => {
    const { map } = readServiceMap({ nodes: [placed({ id: "a" })], groups: [{ id: "g1", nodeIds: ["a"] }, { id: "g2", label: "Two", nodeIds: ["a"] }] });
    expect(map.groups.map((g) => g.nodeIds)).toEqual([["a"], ["a"]]);
  });

  it("names and describes the map only with texts", () => {
    expect(readServiceMap({ nodes: [], name: "" }).map.name).toBe("Service map");
    expect(readServiceMap({ nodes: [], name: 3, description: "" }).map).toEqual({ version: 1, name: "Service map", nodes: [], edges: [], groups: [] });
    expect(readServiceMap({ nodes: [], name: "Shop", description: "All of it", version: 9 }).map).toMatchObject({ version: 1, name: "Shop", description: "All of it" });
  });

  it("never changes its input", () => {
    const input = { nodes: [{ id: " a ", label: 1 }, { id: "b" }], edges: [{ from: "a", to: "b" }], groups: [{ id: "g", nodeIds: ["a", "x"] }] };
    const copy = structuredClone(input);
    readServiceMap(input);
    expect(input).toEqual(copy);
  });

  it("turns any JSON value into a map, a warning or a ServiceMapError", () => {
    const values: unknown[] = [0, "", '"text"', true, [], { nodes: [null, [], { id: {} }] }, { nodes: [], edges: "x", groups: [null] }, { nodes: [{ id: "a", x: NaN, y: -Infinity }] }];
    for (const value of values) {
      try {
        const { map } = readServiceMap(value);
        expect(map.version).toBe(1);
      } catch (error) {
        expect(error).toBeInstanceOf(ServiceMapError);
      }
    }
    expect(readServiceMap({ nodes: [{ id: "a", x: NaN, y: 5 }] }).map.nodes[0]).toMatchObject({ x: 40, y: 40 });
  });
});

describe("writeServiceMap", () => {
  const full: ServiceMap = {
    version: 1,
    name: "Shop",
    description: "The shop",
    nodes: [
      {
        id: "api",
        type: "service",
        label: "API",
        x: 1,
        y: 2,
        width: 168,
        height: 64,
        description: "d",
        links: { folderId: "f", collectionId: "c" },
        tags: ["t"],
        cloud: { provider: "aws", service: "lambda" },
      },
      { id: "db", type: "database", label: "DB", x: 3, y: 4, width: 168, height: 64 },
    ],
    edges: [{ id: "e", from: "api", to: "db", protocol: "sql", label: "q", async: true, links: { url: "u" } }],
    groups: [{ id: "g", label: "G", nodeIds: ["api"] }],
  };

  it("writes the keys in the model's order, optional ones only when present", () => {
    const written = JSON.parse(writeServiceMap(full));
    expect(Object.keys(written)).toEqual(["version", "name", "description", "nodes", "edges", "groups"]);
    expect(Object.keys(written.nodes[0])).toEqual(["id", "type", "label", "x", "y", "width", "height", "description", "links", "tags", "cloud"]);
    expect(Object.keys(written.nodes[0].links)).toEqual(["collectionId", "folderId"]);
    expect(Object.keys(written.nodes[1])).toEqual(["id", "type", "label", "x", "y", "width", "height"]);
    expect(Object.keys(written.edges[0])).toEqual(["id", "from", "to", "protocol", "label", "async", "links"]);
    expect(Object.keys(written.groups[0])).toEqual(["id", "label", "nodeIds"]);
  });

  it("reads back to the same map and the same bytes, with two-space indentation", () => {
    const text = writeServiceMap(full);
    expect(text.startsWith('{\n  "version": 1,\n  "name": "Shop",')).toBe(true);
    const { map, warnings } = readServiceMap(text);
    expect(warnings).toEqual([]);
    expect(map).toEqual(full);
    expect(writeServiceMap(map)).toBe(text);
  });
});
