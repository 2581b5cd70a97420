// Naming and labelling rules that every conversion shares: identifiers for text formats, new node
// ids, the protocol label of an edge and its reading back, node texts, quoting, group membership.
import { fullCloudName } from "./catalogue";
import { protocols, type MapEdge, type MapGroup, type MapNode, type Protocol, type ServiceMap } from "./model";

/** Characters outside A–Z, a–z, 0–9 and "_" become "_"; "n_" in front unless it starts with a letter or "_". */
export function identifierForm(text: string): string {
  const form = text.replace(/[^A-Za-z0-9_]/g, "_");
  return /^[A-Za-z_]/.test(form) ? form : `n_${form}`;
}

/** An id for a new node from its label: "orders_api" for "Orders API", "node" when empty, "_2"… while taken. */
export function newNodeId(label: string, takenIds: Iterable<string>): string {
  const taken = new Set(takenIds);
  let base = label
    .toLowerCase()
    .replace(/[^a-z0-9_]/g, "_")
    .replace(/_+/g, "_")
    .replace(/^_+|_+$/g, "");
  if (base === "") base = "node";
  if (/^[0-9]/.test(base)) base = `n_${base}`;
  if (!taken.has(base)) return base;
  for (let n = 2; ; n += 1) if (!taken.has(`${base}_${n}`)) return `${base}_${n}`;
}

/** An id for an imported record: the base, with "_" appended while it is taken; marks it taken. */
export function claimId(base: string, taken: Set<string>): string {
  let id = base;
  while (taken.has(id)) id += "_";
  taken.add(id);
  return id;
}

/** "HTTP: GET /x", "HTTP", "GET /x" or ""; the protocol other has no label of its own. */
export function protocolLabel(edge: Pick<MapEdge, "protocol" | "label">): string {
  const name = edge.protocol === "other" ? "" : protocols[edge.protocol];
  const label = edge.label ?? "";
  if (name !== "" && label !== "") return `${name}: ${label}`;
  return name !== "" ? name : label;
}

const protocolWords: Readonly<Record<string, Protocol>> = {
  ...Object.fromEntries(Object.keys(protocols).map((key) => [key, key as Protocol])),
  https: "http",
  rest: "http",
  ws: "websocket",
  wss: "websocket",
  rabbitmq: "amqp",
  postgres: "sql",
  postgresql: "sql",
  mysql: "sql",
};

/** A protocol and label from an edge's text: "grpc: GetUser", "wss", or anything else as other. */
export function readProtocol(text: string): { protocol: Protocol; label?: string } {
  const trimmed = text.trim();
  if (trimmed === "") return { protocol: "other" };
  const match = /^([A-Za-z]+)(?::(.*))?$/s.exec(trimmed);
  const word = match?.[1].toLowerCase() ?? "";
  // Own keys only: "constructor" is no protocol.
  if (match === null || !Object.hasOwn(protocolWords, word)) return { protocol: "other", label: trimmed };
  const protocol = protocolWords[word];
  const label = (match[2] ?? "").trim();
  return label === "" ? { protocol } : { protocol, label };
}

/** The label, and a second line with the description or else the full cloud name. */
export function nodeText(node: MapNode): string {
  const second = node.description ?? fullCloudName(node);
  return second === "" ? node.label : `${node.label}\n${second}`;
}

/** A double-quoted text: backslashes and double quotes escaped, line breaks as "\n". */
export function quoteText(text: string): string {
  return `"${text.replace(/\\/g, "\\\\").replace(/"/g, '\\"').replace(/\r?\n/g, "\\n")}"`;
}

export interface GroupMembers {
  group: MapGroup;
  /** The existing nodes this group draws: each node only in the first group that lists it. */
  nodes: MapNode[];
}

/** Groups with the nodes they draw, in the map's group order; a node is drawn once. */
export function groupMembers(map: Pick<ServiceMap, "nodes" | "groups">): GroupMembers[] {
  const nodes = new Map(map.nodes.map((node) => [node.id, node]));
  const placed = new Set<string>();
  return map.groups.map((group) => {
    const members: MapNode[] = [];
    for (const id of group.nodeIds) {
      const node = nodes.get(id);
      if (node === undefined || placed.has(id)) continue;
      placed.add(id);
      members.push(node);
    }
    return { group, nodes: members };
  });
}

/** The nodes that no group draws, in map order. */
export function ungroupedNodes(map: Pick<ServiceMap, "nodes" | "groups">): MapNode[] {
  const grouped = new Set(groupMembers(map).flatMap((entry) => entry.nodes.map((node) => node.id)));
  return map.nodes.filter((node) => !grouped.has(node.id));
}
