// The service map's records: nodes, edges and groups, with the fixed tables of node types,
// protocols and cloud providers that every view, check and conversion reads.

export type NodeType = "client" | "service" | "database" | "queue" | "cache" | "storage" | "external";

export type Protocol =
  | "http"
  | "grpc"
  | "graphql"
  | "websocket"
  | "sse"
  | "soap"
  | "kafka"
  | "mqtt"
  | "amqp"
  | "sql"
  | "other";

export type CloudProvider = "aws" | "azure" | "gcp" | "alibaba" | "kubernetes";

/** Links from a node or an edge to the user's own records; only non-empty entries are kept. */
export interface MapLinks {
  collectionId?: string;
  folderId?: string;
  environmentId?: string;
  monitorId?: string;
  mockServerId?: string;
  flowId?: string;
  url?: string;
  requestIds?: string[];
}

/** The order in which links are written. */
export const linkTextKeys = ["collectionId", "folderId", "environmentId", "monitorId", "mockServerId", "flowId", "url"] as const;

export interface CloudRef {
  provider: CloudProvider;
  service: string;
}

export interface MapNode {
  id: string;
  type: NodeType;
  label: string;
  /** Top-left corner. */
  x: number;
  y: number;
  width: number;
  height: number;
  description?: string;
  links?: MapLinks;
  tags?: string[];
  cloud?: CloudRef;
}

export interface MapEdge {
  id: string;
  from: string;
  to: string;
  protocol: Protocol;
  label?: string;
  /** Present only as true. */
  async?: true;
  links?: MapLinks;
}

export interface MapGroup {
  id: string;
  label: string;
  /** As written; a node belongs to the first group that lists it (see `groupMembers`). */
  nodeIds: string[];
}

export interface ServiceMap {
  version: 1;
  name: string;
  description?: string;
  nodes: MapNode[];
  edges: MapEdge[];
  groups: MapGroup[];
}

export const defaultMapName = "Service map";
export const defaultNodeWidth = 168;
export const defaultNodeHeight = 64;
export const minNodeWidth = 40;
export const minNodeHeight = 24;

export interface NodeTypeInfo {
  label: string;
  colour: string;
  /** A lucide icon name. */
  icon: string;
}

export const nodeTypes: Readonly<Record<NodeType, NodeTypeInfo>> = {
  client: { label: "Client", colour: "#1D6FD1", icon: "monitor-smartphone" },
  service: { label: "Service", colour: "#0F8A73", icon: "server" },
  database: { label: "Database", colour: "#7B4FC9", icon: "database" },
  queue: { label: "Queue / topic", colour: "#D0621B", icon: "inbox" },
  cache: { label: "Cache", colour: "#B7791F", icon: "memory-stick" },
  storage: { label: "Object storage", colour: "#2F855A", icon: "archive" },
  external: { label: "External API", colour: "#5B6878", icon: "globe" },
};

export const nodeTypeKeys = Object.keys(nodeTypes) as NodeType[];

export const protocols: Readonly<Record<Protocol, string>> = {
  http: "HTTP",
  grpc: "gRPC",
  graphql: "GraphQL",
  websocket: "WebSocket",
  sse: "SSE",
  soap: "SOAP",
  kafka: "Kafka",
  mqtt: "MQTT",
  amqp: "AMQP",
  sql: "SQL",
  other: "Other",
};

export const protocolKeys = Object.keys(protocols) as Protocol[];

export interface CloudProviderInfo {
  label: string;
  colour: string;
}

export const cloudProviders: Readonly<Record<CloudProvider, CloudProviderInfo>> = {
  aws: { label: "AWS", colour: "#FF9900" },
  azure: { label: "Azure", colour: "#0078D4" },
  gcp: { label: "Google Cloud", colour: "#4285F4" },
  alibaba: { label: "Alibaba Cloud", colour: "#FF6A00" },
  kubernetes: { label: "Kubernetes", colour: "#326CE5" },
};

export const cloudProviderKeys = Object.keys(cloudProviders) as CloudProvider[];

export function isNodeType(value: unknown): value is NodeType {
  return typeof value === "string" && Object.hasOwn(nodeTypes, value);
}

export function isProtocol(value: unknown): value is Protocol {
  return typeof value === "string" && Object.hasOwn(protocols, value);
}

/** The reading and conversion failures; the message is what the user sees. */
export class ServiceMapError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ServiceMapError";
  }
}
