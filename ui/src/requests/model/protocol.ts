// The ten request protocols: server numbers, the labels the interface uses for them, their badges,
// default methods and descriptions, and the fixed orders in which lists show them.

export const protocolLabels = [
  "HTTP",
  "GraphQL",
  "gRPC",
  "WebSocket",
  "Kafka",
  "MQTT",
  "RabbitMQ",
  "NATS",
  "MCP",
  "SOAP",
] as const;

export type ProtocolLabel = (typeof protocolLabels)[number];

/** Canonical order: settings keys, editor bodies, exports. */
export const canonicalProtocolOrder: readonly ProtocolLabel[] = protocolLabels;

/** Order of the request editor's protocol selector. */
export const selectorProtocolOrder: readonly ProtocolLabel[] = [
  "HTTP",
  "SOAP",
  ...protocolLabels.filter((label) => label !== "HTTP" && label !== "SOAP"),
];

/** An HTTP request prepared for server-sent events; offered only by the new-request menu. */
export const eventStreamEntry = "SSE";
export type NewRequestEntry = ProtocolLabel | typeof eventStreamEntry;

/** Order of the new-request menu: the selector's, with "SSE" right after "HTTP". */
export const newRequestMenuOrder: readonly NewRequestEntry[] = [
  "HTTP",
  eventStreamEntry,
  ...selectorProtocolOrder.slice(1),
];

/** Methods of the method selector, shown for HTTP and SOAP only. */
export const httpMethods = ["GET", "POST", "PUT", "PATCH", "DELETE"] as const;

export function hasMethodSelector(label: string): boolean {
  return label === "HTTP" || label === "SOAP";
}

interface ProtocolFacts {
  number: number;
  badge: string;
  defaultMethod: string;
  description: string;
}

const facts: Record<ProtocolLabel, ProtocolFacts> = {
  HTTP: {
    number: 1,
    badge: "HTTP",
    defaultMethod: "GET",
    description: "Send HTTP requests with params, headers, body, scripts, and environments.",
  },
  GraphQL: {
    number: 2,
    badge: "GQL",
    defaultMethod: "POST",
    description: "Run queries, manage schemas, and inspect graph types.",
  },
  gRPC: {
    number: 3,
    badge: "gRPC",
    defaultMethod: "",
    description: "Prepare service definitions, metadata, and message JSON.",
  },
  WebSocket: {
    number: 4,
    badge: "WS",
    defaultMethod: "",
    description: "Open realtime sessions and inspect event streams.",
  },
  Kafka: {
    number: 5,
    badge: "Kafka",
    defaultMethod: "",
    description: "Produce, consume, and validate event payloads.",
  },
  MQTT: {
    number: 6,
    badge: "MQTT",
    defaultMethod: "",
    description: "Publish, subscribe, and test IoT topics.",
  },
  RabbitMQ: {
    number: 7,
    badge: "RMQ",
    defaultMethod: "",
    description: "Publish, consume, and inspect AMQP messages.",
  },
  NATS: {
    number: 8,
    badge: "NATS",
    defaultMethod: "",
    description: "Publish, subscribe, request-reply, and inspect NATS Streaming subjects.",
  },
  MCP: {
    number: 9,
    badge: "MCP",
    defaultMethod: "",
    description:
      "Connect to an MCP server, list its tools, resources and prompts, call them, and test the results.",
  },
  SOAP: {
    number: 10,
    badge: "SOAP",
    defaultMethod: "POST",
    description: "Import a WSDL, send SOAP 1.1 or 1.2 envelopes, and check responses and faults.",
  },
};

/** Menu text of the new-request menu's "SSE" entry. */
export const eventStreamDescription =
  "Subscribe to server-sent events and watch them arrive live, with Stop.";

// Position = server number; 0 (unspecified) reads as HTTP.
const byNumber: readonly ProtocolLabel[] = ["HTTP", ...protocolLabels];

const byUpperName: Record<string, ProtocolLabel> = {
  ...Object.fromEntries(protocolLabels.map((label) => [label.toUpperCase(), label])),
  RABBIT: "RabbitMQ",
  STAN: "NATS",
  NATS_STREAMING: "NATS",
};

/** Label of a server number, a server enum name ("REQUEST_PROTOCOL_SOAP") or a label, in any case. */
export function protocolLabel(value: unknown): ProtocolLabel {
  if (typeof value === "number") {
    return Number.isInteger(value) && value >= 0 && value < byNumber.length ? byNumber[value] : "HTTP";
  }
  if (typeof value === "string") {
    const name = value.toUpperCase().replace(/^REQUEST_PROTOCOL_/, "");
    return Object.hasOwn(byUpperName, name) ? byUpperName[name] : "HTTP";
  }
  return "HTTP";
}

/** Server number of a label; anything that is not one of the other nine labels is HTTP (1). */
export function protocolNumber(label: string): number {
  return Object.hasOwn(facts, label) ? facts[label as ProtocolLabel].number : 1;
}

function factsOf(label: string): ProtocolFacts {
  return facts[protocolLabel(label)];
}

export function defaultMethod(label: string): string {
  return factsOf(label).defaultMethod;
}

export function protocolBadge(label: string): string {
  return factsOf(label).badge;
}

export function protocolDescription(label: string): string {
  return factsOf(label).description;
}
