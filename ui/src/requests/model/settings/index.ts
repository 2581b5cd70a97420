// Request settings: the JSON object kept in a request's settings_json, one part per protocol (each
// with its defaults and reader in its own file), and the rules by which stored text is read back.
// Reading then writing once brings any stored text to the current shape; unknown keys are dropped
// and fields of the wrong type take their defaults.
import { parseJsonOrUndefined, objectOr } from "../json-values";
import { canonicalProtocolOrder, type ProtocolLabel } from "../protocol";
import { rowsFromQuery } from "../rows";
import { defaultGraphqlSettings, readGraphqlSettings, type GraphqlSettings } from "./graphql";
import { defaultGrpcSettings, readGrpcSettings, type GrpcSettings } from "./grpc";
import { defaultHttpSettings, readHttpSettings, type HttpSettings } from "./http";
import { defaultKafkaSettings, readKafkaSettings, type KafkaSettings } from "./kafka";
import { readMcpSettings, type McpSettings } from "./mcp";
import { defaultMqttSettings, readMqttSettings, type MqttSettings } from "./mqtt";
import { defaultNatsSettings, readNatsSettings, type NatsSettings } from "./nats";
import { defaultRabbitmqSettings, readRabbitmqSettings, type RabbitmqSettings } from "./rabbitmq";
import { readSoapSettings, type SoapSettings } from "./soap";
import { defaultWebsocketSettings, readWebsocketSettings, type WebsocketSettings } from "./websocket";

export * from "./auth";
export * from "./graphql";
export * from "./grpc";
export * from "./http";
export * from "./kafka";
export * from "./mcp";
export * from "./mqtt";
export * from "./nats";
export * from "./rabbitmq";
export * from "./soap";
export * from "./websocket";
export { readShape, type PublishScripts } from "./shape";

export interface RequestSettings {
  version: 1;
  editorBodies: Partial<Record<ProtocolLabel, string>>;
  graphql: GraphqlSettings;
  grpc: GrpcSettings;
  http: HttpSettings;
  kafka: KafkaSettings;
  mqtt: MqttSettings;
  nats: NatsSettings;
  rabbitmq: RabbitmqSettings;
  websocket: WebsocketSettings;
  /** Present only when stored; an MCP request without it works with `defaultMcpSettings()`. */
  mcp?: McpSettings;
  /** Present only when stored; a SOAP request without it works with `defaultSoapSettings()`. */
  soap?: SoapSettings;
}

export function defaultRequestSettings(): RequestSettings {
  return {
    version: 1,
    editorBodies: {},
    graphql: defaultGraphqlSettings(),
    grpc: defaultGrpcSettings(),
    http: defaultHttpSettings(),
    kafka: defaultKafkaSettings(),
    mqtt: defaultMqttSettings(),
    nats: defaultNatsSettings(),
    rabbitmq: defaultRabbitmqSettings(),
    websocket: defaultWebsocketSettings(),
  };
}

function readEditorBodies(stored: unknown): RequestSettings["editorBodies"] {
  const bodies = objectOr(stored);
  const out: RequestSettings["editorBodies"] = {};
  for (const label of canonicalProtocolOrder) {
    if (typeof bodies[label] === "string") out[label] = bodies[label];
  }
  return out;
}

/** Settings of a stored object (already parsed), by the reading rules. */
export function requestSettingsOf(stored: unknown): RequestSettings {
  const source = objectOr(stored);
  const settings: RequestSettings = {
    version: 1,
    editorBodies: readEditorBodies(source.editorBodies),
    graphql: readGraphqlSettings(source.graphql),
    grpc: readGrpcSettings(source.grpc),
    http: readHttpSettings(source.http),
    kafka: readKafkaSettings(source.kafka),
    mqtt: readMqttSettings(source.mqtt),
    nats: readNatsSettings(source.nats),
    rabbitmq: readRabbitmqSettings(source.rabbitmq),
    websocket: readWebsocketSettings(source.websocket),
  };
  const mcp = readMcpSettings(source.mcp);
  if (mcp !== undefined) settings.mcp = mcp;
  const soap = readSoapSettings(source.soap);
  if (soap !== undefined) settings.soap = soap;
  return settings;
}

/** Stored settings text; blank, invalid or non-object text gives all defaults. */
export function readRequestSettings(text: string | undefined | null): RequestSettings {
  return requestSettingsOf(parseJsonOrUndefined(text ?? ""));
}

/** The full object as JSON text, in the model's key order; keys outside the model are dropped. */
export function writeRequestSettings(settings: RequestSettings): string {
  return JSON.stringify(requestSettingsOf(settings));
}

export function editorBody(settings: RequestSettings, label: ProtocolLabel): string {
  return settings.editorBodies[label] ?? "";
}

export function withEditorBody(settings: RequestSettings, label: ProtocolLabel, text: string): RequestSettings {
  return { ...settings, editorBodies: { ...settings.editorBodies, [label]: text } };
}

/** When no param row has a key, the params are read from the URL's query. */
export function paramsFromUrlIfEmpty(settings: RequestSettings, url: string): RequestSettings {
  if (settings.http.params.some((row) => row.key.trim() !== "")) return settings;
  const params = rowsFromQuery(url, settings.http.params);
  if (params.length === 0) return settings;
  return { ...settings, http: { ...settings.http, params } };
}
