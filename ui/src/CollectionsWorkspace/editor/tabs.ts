// The request editor's tabs per protocol: their order, the default tab, where the body lives, the
// counts in their labels and the marks that say a tab holds something. Pure.
import { paramsFromUrlIfEmpty, readRequestSettings, rowIsActive, type ProtocolLabel, type RequestDraft, type RequestSettings } from "../../requests/model";
import { readAssertions } from "../../run/assertions/records";
import { slug } from "../routes";
import { readPhaseScripts, scriptPhases } from "./scripts/phases";

const httpTabs = ["Docs", "Params", "Authorization", "Headers", "Body", "Scripts", "Tests", "Settings"] as const;
const messagingTabs = ["Docs", "Message", "Connection", "Headers", "Events", "Scripts", "Settings"] as const;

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

// The default tab is also the tab the body lives on while another tab is open.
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

const bodyTabs: Record<ProtocolLabel, string> = { ...defaults, HTTP: "Body" };

const bodyEditorTabs: Record<ProtocolLabel, readonly string[]> = {
  HTTP: ["Body", "Tests"],
  SOAP: ["Body", "Tests"],
  GraphQL: ["Query", "Tests"],
  gRPC: ["Message"],
  Kafka: ["Producer", "Consumer"],
  MQTT: ["Message"],
  NATS: ["Message"],
  RabbitMQ: ["Message"],
  WebSocket: ["Messages"],
  MCP: ["Call", "Tests"],
};

export function editorTabs(protocol: ProtocolLabel): readonly string[] {
  return tabs[protocol] ?? httpTabs;
}

export function defaultTab(protocol: ProtocolLabel): string {
  return defaults[protocol] ?? "Params";
}

/** The tab the request body belongs to. */
export function bodyTab(protocol: ProtocolLabel): string {
  return bodyTabs[protocol] ?? "Body";
}

/** Whether the tab shows the request body editor. */
export function showsBodyEditor(protocol: ProtocolLabel, tab: string): boolean {
  return (bodyEditorTabs[protocol] ?? []).includes(tab);
}

/** The open tab after switching to `protocol`: kept when that protocol has it, else its default. */
export function tabAfterSwitch(protocol: ProtocolLabel, tab: string | null): string {
  return tab !== null && editorTabs(protocol).includes(tab) ? tab : defaultTab(protocol);
}

/** The tab named (by its name or its slug) when the protocol has it, else the protocol's default. */
export function editorTabFor(protocol: ProtocolLabel, wanted: string | null | undefined): string {
  const want = slug(wanted ?? "");
  return editorTabs(protocol).find((tab) => slug(tab) === want) ?? defaultTab(protocol);
}

const filled = (text: string) => text.trim() !== "";

/** The scripts of the request's protocol, as the Scripts tab shows them. */
export function protocolScripts(protocol: ProtocolLabel, settings: RequestSettings): string[] {
  const scripts = readPhaseScripts(protocol, settings);
  return scriptPhases(protocol).map((phase) => scripts[phase.value] ?? "");
}

/** Keys of the GraphQL variables object: 0 when blank, 1 for anything that is not an object. */
export function variablesCount(text: string): number {
  if (!filled(text)) return 0;
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return 1;
    return Object.keys(parsed).length;
  } catch {
    return 1;
  }
}

function count(tab: string, draft: RequestDraft, settings: RequestSettings): number | null {
  switch (tab) {
    case "Params":
      return paramsFromUrlIfEmpty(settings, draft.url).http.params.filter(rowIsActive).length;
    case "Headers":
      return settings.http.headers.filter(rowIsActive).length;
    case "Variables":
      return draft.protocol === "GraphQL" ? variablesCount(settings.graphql.variablesJson) : null;
    case "Tests":
      return readAssertions(settings.http.assertions).filter((a) => a.enabled).length;
    case "Scripts":
      return protocolScripts(draft.protocol, settings).filter(filled).length;
    default:
      return null;
  }
}

/** The tab's label: its name, with the count after it when there is one above zero. */
export function tabLabel(tab: string, draft: RequestDraft, settings = readRequestSettings(draft.settingsJson)): string {
  const n = count(tab, draft, settings);
  return n !== null && n > 0 ? `${tab} ${n}` : tab;
}

function connectionMark(draft: RequestDraft, s: RequestSettings): boolean {
  switch (draft.protocol) {
    case "Kafka":
      return filled(s.kafka.brokers) || filled(s.kafka.clientId) || s.kafka.tls || s.kafka.saslMechanism !== "none";
    case "MQTT":
      return filled(s.mqtt.brokerUrl) || filled(s.mqtt.clientId) || s.mqtt.useTls || filled(s.mqtt.lastWillTopic);
    case "RabbitMQ":
      // TLS is written in the broker address (amqps://), which counts already.
      return filled(s.rabbitmq.brokerUrl) || s.rabbitmq.vhost !== "/" || filled(s.rabbitmq.consumerTag);
    case "NATS":
      return filled(s.nats.serverUrl) || filled(s.nats.clientId) || s.nats.useTls || s.nats.useStreaming;
    case "WebSocket":
      return filled(s.websocket.protocols) || s.websocket.autoReconnect;
    default:
      return false;
  }
}

function messageMark(draft: RequestDraft, s: RequestSettings): boolean {
  const body = filled(draft.body);
  switch (draft.protocol) {
    case "MQTT":
      return body || filled(s.mqtt.topic) || filled(s.mqtt.subscribeTopic);
    case "RabbitMQ":
      return body || filled(s.rabbitmq.exchange) || filled(s.rabbitmq.routingKey) || filled(s.rabbitmq.queue);
    case "NATS":
      return body || filled(s.nats.subject) || filled(s.nats.queueGroup);
    default:
      return false;
  }
}

/** Whether the tab shows the mark that it holds content. */
export function tabMark(tab: string, draft: RequestDraft, settings = readRequestSettings(draft.settingsJson)): boolean {
  const s = settings;
  switch (tab) {
    case "Query":
      return draft.protocol === "GraphQL" && filled(draft.body);
    case "Variables":
      return draft.protocol === "GraphQL" && filled(s.graphql.variablesJson);
    case "Body":
      return s.http.bodyMode !== "none" && filled(draft.body);
    case "Schema":
      if (draft.protocol === "Kafka") return filled(s.kafka.schemaDefinition) || filled(s.kafka.schemaRegistryUrl) || s.kafka.serializer !== "json";
      return draft.protocol === "GraphQL" && (filled(s.graphql.schemaDefinition) || filled(s.graphql.schemaUrl));
    case "Service definition":
      return s.grpc.useReflection || [s.grpc.serviceDefinition, s.grpc.schemaUrl, s.grpc.serviceName, s.grpc.methodName].some(filled);
    case "Scripts":
      return protocolScripts(draft.protocol, s).some(filled);
    case "Messages":
      return draft.protocol === "WebSocket" && filled(draft.body);
    case "Connection":
      return connectionMark(draft, s);
    case "Message":
      return messageMark(draft, s);
    case "Call":
      return draft.protocol === "MCP" && (filled(s.mcp?.target ?? "") || filled(draft.body));
    case "Producer":
      return draft.protocol === "Kafka" && (filled(draft.body) || filled(s.kafka.topic) || filled(s.kafka.key));
    case "Consumer":
      return draft.protocol === "Kafka" && (filled(s.kafka.groupId) || s.kafka.mode === "consumer");
    default:
      return false;
  }
}
