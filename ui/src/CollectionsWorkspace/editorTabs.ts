// The editor tabs of a request per protocol, in order, and the default one; the address names a
// tab by its slug ("service-definition").
import type { ProtocolLabel } from "../requests/model/protocol";
import { slug } from "./routes";

const httpTabs = ["Docs", "Params", "Authorization", "Headers", "Body", "Scripts", "Tests", "Settings"];
const messagingTabs = ["Docs", "Message", "Connection", "Headers", "Events", "Scripts", "Settings"];

const tabs: Record<ProtocolLabel, readonly string[]> = {
  HTTP: httpTabs,
  SOAP: httpTabs,
  GraphQL: ["Docs", "Query", "Variables", "Authorization", "Headers", "Schema", "Scripts", "Tests", "Settings"],
  gRPC: ["Docs", "Message", "Authorization", "Metadata", "Service definition", "Scripts", "Settings"],
  WebSocket: ["Docs", "Messages", "Authorization", "Headers", "Connection", "Events", "Scripts", "Settings"],
  Kafka: ["Docs", "Producer", "Consumer", "Headers", "Schema", "Connection", "Scripts", "Settings"],
  MQTT: messagingTabs,
  RabbitMQ: messagingTabs,
  NATS: messagingTabs,
  MCP: ["Docs", "Call", "Authorization", "Headers", "Scripts", "Tests", "Settings"],
};

const defaults: Record<ProtocolLabel, string> = {
  HTTP: "Params",
  SOAP: "Body",
  GraphQL: "Query",
  gRPC: "Message",
  WebSocket: "Messages",
  Kafka: "Producer",
  MQTT: "Message",
  RabbitMQ: "Message",
  NATS: "Message",
  MCP: "Call",
};

export function editorTabs(protocol: ProtocolLabel): readonly string[] {
  return tabs[protocol] ?? httpTabs;
}

export function defaultEditorTab(protocol: ProtocolLabel): string {
  return defaults[protocol] ?? "Params";
}

/** The tab named (by its name or its slug) when the protocol has it, else the protocol's default. */
export function editorTabFor(protocol: ProtocolLabel, wanted: string | null | undefined): string {
  const want = slug(wanted ?? "");
  return editorTabs(protocol).find((tab) => slug(tab) === want) ?? defaultEditorTab(protocol);
}
