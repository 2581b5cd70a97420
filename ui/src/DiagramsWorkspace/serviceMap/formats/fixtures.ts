// Maps the format tests share: the small map of the acceptance checks and a mixed map with every
// node type, a group, an asynchronous call, a cloud node, an id that starts with a digit and a
// label with a quote and a line break.
import type { MapNode, ServiceMap } from "../model";

const node = (id: string, type: MapNode["type"], label: string, extra: Partial<MapNode> = {}): MapNode => ({
  id,
  type,
  label,
  x: 0,
  y: 0,
  width: 168,
  height: 64,
  ...extra,
});

export const shopMap: ServiceMap = {
  version: 1,
  name: "Shop",
  nodes: [node("web", "client", "Web"), node("api", "service", "API")],
  edges: [{ id: "e1", from: "web", to: "api", protocol: "http", label: "GET /x" }],
  groups: [],
};

export const mixedMap: ServiceMap = {
  version: 1,
  name: "Shop backend",
  description: "Orders and payments",
  nodes: [
    node("web", "client", "Web app"),
    node("1st", "service", 'Checkout "v2"\nbeta'),
    node("db", "database", "Orders DB", { cloud: { provider: "aws", service: "rds" } }),
    node("events", "queue", "Events"),
    node("sessions", "cache", "Sessions"),
    node("files", "storage", "Files"),
    node("pay", "external", "Payments", { description: "Card payments" }),
  ],
  edges: [
    { id: "e1", from: "web", to: "1st", protocol: "http", label: "POST /orders" },
    { id: "e2", from: "1st", to: "db", protocol: "sql" },
    { id: "e3", from: "1st", to: "events", protocol: "kafka", label: "order.created", async: true },
    { id: "e4", from: "1st", to: "sessions", protocol: "other" },
    { id: "e5", from: "1st", to: "files", protocol: "other", label: "put" },
    { id: "e6", from: "1st", to: "pay", protocol: "http" },
  ],
  groups: [
    { id: "vpc", label: "Private network", nodeIds: ["1st", "db"] },
    { id: "empty", label: "Nothing here", nodeIds: [] },
  ],
};

