// The stored list read back, new diagrams and copies, the starter maps and the conversions to and
// from the server's record.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { DiagramSchema } from "../gen/movrane/diagrams/v1/diagrams_pb.js";
import { cloudProviderKeys, readServiceMap, writeServiceMap, type CloudProvider } from "./serviceMap";
import { copiedText, diagramFromServer, diagramOfKind, diagramOfStarterMap, duplicateOf, readStoredDiagrams, serverPayload } from "./diagram";
import { kindInfo } from "./kinds";
import { starterMap } from "./starterMap";

const now = new Date("2025-03-01T10:00:00.000Z");
const stored = (value: unknown) => readStoredDiagrams(JSON.stringify(value), now);
const someMap = { version: 1, name: "Shop", nodes: [{ id: "web", type: "client", label: "Web", x: 0, y: 0 }], edges: [], groups: [] };

describe("reading the stored list", () => {
  it.each([
    ["nothing stored", null],
    ["text that is not JSON", "{not json"],
    ["an object", JSON.stringify({ id: "diagram:x" })],
    ["a number", "42"],
  ])("%s gives an empty list", (_case, text) => {
    expect(readStoredDiagrams(text, now)).toEqual([]);
  });

  it("drops entries that are not objects and numbers the restored ids by position", () => {
    const list = stored([{ kind: "nonsense", name: "A" }, "x", null, [1], { id: "diagram:x", kind: "uml_class", name: "B" }, { name: "C" }]);
    expect(list.map((d) => [d.id, d.kind, d.name])).toEqual([
      ["diagram:restored-1", "flowchart", "A"],
      ["diagram:x", "uml_class", "B"],
      ["diagram:restored-6", "flowchart", "C"],
    ]);
  });

  it.each([
    ["a kind outside the table", { kind: "nonsense" }, { kind: "flowchart", name: "Untitled Flowchart", description: kindInfo("flowchart").description, source: kindInfo("flowchart").starter }],
    ["no fields at all", {}, { kind: "flowchart", name: "Untitled Flowchart" }],
    ["fields of other types", { kind: "pie", name: 7, description: false, source: {} }, { name: "Untitled Pie", description: kindInfo("pie").description, source: kindInfo("pie").starter }],
    ["an empty name and description", { kind: "pie", name: "", description: "" }, { name: "", description: "" }],
    ["a remote with a version", { remote: { id: "r1", version: 4 } }, { remote: { id: "r1", version: 4 } }],
    ["a stored time", { updatedAt: "2024-01-02T03:04:05.000Z" }, { updatedAt: "2024-01-02T03:04:05.000Z" }],
    ["a time that does not read", { updatedAt: "yesterday" }, { updatedAt: now.toISOString() }],
  ])("%s", (_case, entry, expected) => {
    expect(stored([entry])[0]).toMatchObject(expected);
  });

  it.each([
    ["version 0", { id: "r1", version: 0 }],
    ["a fractional version", { id: "r1", version: 1.5 }],
    ["a version as text", { id: "r1", version: "3" }],
    ["no id", { version: 3 }],
    ["an empty id", { id: "", version: 3 }],
  ])("a remote with %s is dropped", (_case, remote) => {
    expect(stored([{ remote }])[0].remote).toBeUndefined();
  });

  it("reads a service map's graph, and an unreadable or missing one becomes an empty map named after the diagram", () => {
    const [good, bad, none, notMap] = stored([
      { kind: "service_map", name: "Mine", graph: someMap },
      { kind: "service_map", name: "Broken", graph: { nodes: "no" } },
      { kind: "service_map", name: "Bare" },
      { kind: "flowchart", graph: someMap },
    ]);
    expect(good.graph?.nodes.map((n) => n.id)).toEqual(["web"]);
    expect(bad.graph).toEqual({ version: 1, name: "Broken", nodes: [], edges: [], groups: [] });
    expect(none.graph).toEqual({ version: 1, name: "Bare", nodes: [], edges: [], groups: [] });
    expect(notMap.graph).toBeUndefined();
  });

  it("never gives two diagrams one id: a stated id keeps it, the restored or repeated one gets a fresh id", () => {
    const list = stored([{ name: "no id" }, { id: "diagram:restored-1", name: "stated" }, { id: "diagram:y", name: "first" }, { id: "diagram:y", name: "again" }]);
    const ids = list.map((d) => d.id);
    expect(new Set(ids).size).toBe(4);
    expect(list.find((d) => d.name === "stated")?.id).toBe("diagram:restored-1");
    expect(list.find((d) => d.name === "first")?.id).toBe("diagram:y");
    for (const name of ["no id", "again"]) expect(list.find((d) => d.name === name)?.id).toMatch(/^diagram:[0-9a-f]{8}-[0-9a-f]{4}-/);
  });

  it("reads back what it wrote", () => {
    const list = stored([{ id: "diagram:a", kind: "service_map", name: "M", description: "", source: "", graph: someMap, remote: { id: "r", version: 2 }, updatedAt: now.toISOString() }]);
    expect(readStoredDiagrams(JSON.stringify(list), now)).toEqual(list);
  });
});

describe("new diagrams and copies", () => {
  it("a kind gives its starter under the name New and the label; a service map an empty map named likewise", () => {
    const flow = diagramOfKind("flowchart", now);
    expect(flow).toMatchObject({ kind: "flowchart", name: "New Flowchart", source: kindInfo("flowchart").starter, updatedAt: now.toISOString() });
    expect(flow.graph).toBeUndefined();
    expect(diagramOfKind("service_map", now).graph).toEqual({ version: 1, name: "New Service map", nodes: [], edges: [], groups: [] });
  });

  it("a duplicate has a new id, no remote and copy names, the map's too", () => {
    const original = { ...diagramOfStarterMap("aws", now), remote: { id: "r", version: 3 } };
    const copy = duplicateOf(original, now);
    expect(copy.id).not.toBe(original.id);
    expect(copy.remote).toBeUndefined();
    expect([copy.name, copy.graph?.name]).toEqual(["Checkout on AWS copy", "Checkout on AWS copy"]);
    expect(original.graph!.name).toBe("Checkout on AWS");
  });

  it("copies the source, or the written map", () => {
    expect(copiedText(diagramOfKind("pie", now))).toBe(kindInfo("pie").starter);
    const map = diagramOfStarterMap(undefined, now);
    expect(copiedText(map)).toBe(writeServiceMap(map.graph!));
  });
});

describe("the starter maps", () => {
  const services = (provider?: CloudProvider) => Object.fromEntries(starterMap(provider).nodes.map((n) => [n.id, n.cloud ? `${n.cloud.provider}:${n.cloud.service}` : n.type]));

  it("hold eight nodes and seven calls, arranged, with the plain name and description", () => {
    const map = starterMap();
    expect([map.name, map.description]).toEqual(["Checkout platform", "A starter map: rename, move and connect the nodes, or replace it with Draw with AI."]);
    expect(map.nodes.map((n) => [n.id, n.type, n.label])).toEqual([
      ["web", "client", "Web shop"],
      ["gateway", "service", "API gateway"],
      ["orders", "service", "Orders API"],
      ["orders_db", "database", "Orders DB"],
      ["events", "queue", "order-events"],
      ["receipts", "service", "Receipts worker"],
      ["files", "storage", "Receipts"],
      ["payments", "external", "Payments provider"],
    ]);
    expect(map.edges.map((e) => [e.from, e.to, e.protocol, e.label ?? "", e.async ?? false])).toEqual([
      ["web", "gateway", "http", "POST /orders", false],
      ["gateway", "orders", "http", "", false],
      ["orders", "orders_db", "sql", "", false],
      ["orders", "payments", "http", "POST /charges", false],
      ["orders", "events", "kafka", "order.created", true],
      ["events", "receipts", "kafka", "", true],
      ["receipts", "files", "http", "PUT receipt", false],
    ]);
    expect(new Set(map.nodes.map((n) => `${n.x},${n.y}`)).size).toBe(8);
  });

  it.each([
    ["aws", "AWS", "other", ["api_gateway", "lambda", "rds", "sqs", "lambda", "s3"]],
    ["azure", "Azure", "kafka", ["api_management", "functions", "cosmos_db", "service_bus", "functions", "storage_account"]],
    ["gcp", "Google Cloud", "other", ["cloud_load_balancing", "cloud_run", "cloud_sql", "cloud_pubsub", "cloud_run", "cloud_storage"]],
    ["alibaba", "Alibaba Cloud", "kafka", ["api_gateway", "function_compute", "polardb", "rocketmq", "function_compute", "oss"]],
    ["kubernetes", "Kubernetes", "kafka", ["ingress", "deployment", "statefulset", "statefulset", "deployment", "pvc"]],
  ] as const)("on %s: named after %s, asynchronous calls as %s, and its cloud services", (provider, label, asyncProtocol, ids) => {
    const map = starterMap(provider);
    expect(map.name).toBe(`Checkout on ${label}`);
    expect(map.edges.filter((e) => e.async).map((e) => e.protocol)).toEqual([asyncProtocol, asyncProtocol]);
    const cloud = services(provider);
    expect(["gateway", "orders", "orders_db", "events", "receipts", "files"].map((id) => cloud[id])).toEqual(ids.map((id) => `${provider}:${id}`));
    expect([cloud.web, cloud.payments]).toEqual(["client", "external"]);
    expect(map.nodes.find((n) => n.id === "gateway")?.label).toBe(provider === "kubernetes" ? "Ingress" : "API gateway");
    // Every cloud reference is in the catalogue: the reader drops none.
    expect(readServiceMap(writeServiceMap(map)).warnings).toEqual([]);
  });

  it("covers every provider", () => {
    expect(cloudProviderKeys.every((p) => starterMap(p).nodes.filter((n) => n.cloud?.provider === p).length === 6)).toBe(true);
  });
});

describe("the server's record", () => {
  it("a save sends the map as JSON and no source for a service map, '{}' and the source otherwise, with the remote version", () => {
    const map = { ...diagramOfStarterMap("aws", now), remote: { id: "r9", version: 3 } };
    expect(serverPayload(map, "org", "ws")).toEqual({
      id: "r9",
      organizationId: "org",
      workspaceId: "ws",
      name: "Checkout on AWS",
      description: map.description,
      kind: "service_map",
      source: "",
      graphJson: writeServiceMap(map.graph!),
      version: 3n,
    });
    const pie = diagramOfKind("pie", now);
    expect(serverPayload(pie, "org", "ws")).toMatchObject({ id: "", kind: "pie", source: pie.source, graphJson: "{}", version: 0n });
  });

  it("a server diagram becomes a browser diagram under the given id; a map that does not read gives an empty map", () => {
    const server = create(DiagramSchema, { id: "r1", name: "M", description: "d", kind: "service_map", graphJson: writeServiceMap(starterMap()), version: 5n, updatedAt: "2025-01-01T00:00:00.000Z" });
    const read = diagramFromServer(server, "diagram:local", now);
    expect(read).toMatchObject({ id: "diagram:local", kind: "service_map", name: "M", description: "d", remote: { id: "r1", version: 5 }, updatedAt: "2025-01-01T00:00:00.000Z" });
    expect(read.graph?.nodes).toHaveLength(8);
    const broken = diagramFromServer(create(DiagramSchema, { id: "r2", name: "B", kind: "service_map", graphJson: "nope", version: 1n }), "diagram:b", now);
    expect(broken.graph).toEqual({ version: 1, name: "B", nodes: [], edges: [], groups: [] });
    expect(broken.updatedAt).toBe(now.toISOString());
    const odd = diagramFromServer(create(DiagramSchema, { id: "r3", kind: "odd", graphJson: writeServiceMap(starterMap()), version: 1n }), "x", now);
    expect([odd.kind, odd.graph]).toEqual(["flowchart", undefined]);
  });
});
