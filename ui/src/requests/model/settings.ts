// Request settings: the JSON object kept in a request's settings_json, with its defaults and the
// rules by which stored text is read back. Reading then writing once brings any stored text to the
// current shape; unknown keys are dropped and fields of the wrong type take their defaults.
import type { ReflectionMethod } from "../../host/records";
import { canonicalProtocolOrder, type ProtocolLabel } from "./protocol";
import { readRows, rowsFromQuery, type KeyValueRow } from "./rows";
import { freshRowId } from "./ids";
import {
  boolOr,
  isObject,
  numberOr,
  objectOr,
  parseJsonOrUndefined,
  textOr,
  uniqueTexts,
  type JsonObject,
} from "./json-values";

export const authModes = [
  "Inherit auth",
  "No auth",
  "Basic auth",
  "Bearer token",
  "JWT Bearer",
  "Digest auth",
  "OAuth 1.0",
  "OAuth 2.0",
  "Hawk authentication",
  "AWS signature",
  "NTLM authentication",
  "API key",
  "Akamai EdgeGrid",
  "ASAP (Atlassian)",
  "mTLS certificate",
] as const;

/** The authorization fields that carry each mode's values; the other modes use none. */
export const authModeFields: Partial<Record<(typeof authModes)[number], readonly (keyof AuthFields)[]>> = {
  "Bearer token": ["bearerToken"],
  "JWT Bearer": ["bearerToken"],
  "OAuth 2.0": ["bearerToken"],
  "Basic auth": ["basicUsername", "basicPassword"],
  "Digest auth": ["basicUsername", "basicPassword"],
  "NTLM authentication": ["basicUsername", "basicPassword"],
  "Hawk authentication": ["basicUsername", "basicPassword"],
  "OAuth 1.0": ["basicUsername", "basicPassword"],
  "Akamai EdgeGrid": ["basicUsername", "basicPassword"],
  "ASAP (Atlassian)": ["basicUsername", "basicPassword"],
  "AWS signature": ["awsAccessKeyId", "awsSecretAccessKey", "awsSessionToken", "awsRegion", "awsService"],
  "API key": ["apiKeyValue"],
  "mTLS certificate": ["mtlsCertificateRef"],
};

export interface OAuth2Settings {
  grantType: string;
  tokenUrl: string;
  clientId: string;
  clientSecret: string;
  scope: string;
  audience: string;
  username: string;
  password: string;
  clientAuth: string;
  authUrl: string;
  callbackUrl: string;
  usePkce: boolean;
  refreshToken: string;
  expiresAt: number;
}

export interface AuthFields {
  apiKeyName: string;
  apiKeyPlacement: string;
  apiKeyValue: string;
  awsAccessKeyId: string;
  awsSecretAccessKey: string;
  awsRegion: string;
  awsService: string;
  awsSessionToken: string;
  basicUsername: string;
  basicPassword: string;
  bearerToken: string;
  mtlsCertificateRef: string;
  /** Present only when set. */
  oauth2?: OAuth2Settings;
}

// A listed method is kept as the host's reflection answer gives it, whichever road listed it.
export type { ReflectionMethod } from "../../host/records";

export interface GraphqlSettings {
  operationName: string;
  schemaDefinition: string;
  schemaUrl: string;
  variablesJson: string;
  schemaSource: string;
  scripts: { beforeQuery: string; afterResponse: string };
}

export interface GrpcSettings {
  serviceName: string;
  methodName: string;
  serviceDefinition: string;
  schemaName: string;
  schemaUrl: string;
  tlsServerName: string;
  reflectionCheckedAt: string;
  reflectionError: string;
  schemaSource: string;
  useReflection: boolean;
  plaintext: boolean;
  emitDefaultValues: boolean;
  maxResponseMessageMb: number;
  timeoutMs: number;
  reflectionTimeoutMs: number;
  reflectionServiceNames: string[];
  reflectionMethods: ReflectionMethod[];
  scripts: { beforeInvoke: string; onMessage: string; afterResponse: string };
}

export interface HttpSettings {
  auth: AuthFields;
  authMode: string;
  bodyMode: string;
  rawFormat: string;
  headers: KeyValueRow[];
  params: KeyValueRow[];
  metadata: KeyValueRow[];
  options: {
    followRedirects: boolean;
    resolveVariablesBeforeSend: boolean;
    saveResponseHistory: boolean;
    validateTlsCertificates: boolean;
  };
  scripts: { preRequest: string; postResponse: string; packages: string[]; snippets: string[] };
  timeoutMs: number;
  /** Present only when stored as a list; the records belong to the assertions module. */
  assertions?: unknown[];
}

interface Credentials {
  username: string;
  password: string;
}

export interface KafkaSettings extends Credentials {
  brokers: string;
  groupId: string;
  key: string;
  partition: string;
  schemaDefinition: string;
  schemaRegistryUrl: string;
  topic: string;
  acks: string;
  clientId: string;
  compression: string;
  mode: string;
  offsetReset: string;
  saslMechanism: string;
  serializer: string;
  maxRecords: number;
  timeoutMs: number;
  tls: boolean;
  scripts: { beforeProduce: string; afterDelivery: string };
}

export interface PublishScripts {
  beforePublish: string;
  afterMessage: string;
}

export interface MqttSettings extends Credentials {
  brokerUrl: string;
  lastWillPayload: string;
  lastWillTopic: string;
  subscribeTopic: string;
  topic: string;
  clientId: string;
  mode: string;
  payloadFormat: string;
  connectionTimeoutMs: number;
  keepAliveSeconds: number;
  qos: number;
  lastWillQos: number;
  cleanSession: boolean;
  retain: boolean;
  lastWillRetain: boolean;
  useTls: boolean;
  scripts: PublishScripts;
}

export interface NatsSettings extends Credentials {
  serverUrl: string;
  subject: string;
  queueGroup: string;
  durableName: string;
  authToken: string;
  clientId: string;
  clusterId: string;
  inboxPrefix: string;
  mode: string;
  payloadFormat: string;
  startPosition: string;
  connectionTimeoutMs: number;
  requestTimeoutMs: number;
  maxMessages: number;
  useStreaming: boolean;
  useTls: boolean;
  scripts: PublishScripts;
}

export interface RabbitmqSettings extends Credentials {
  brokerUrl: string;
  consumerTag: string;
  exchange: string;
  queue: string;
  routingKey: string;
  deliveryMode: string;
  mode: string;
  payloadFormat: string;
  vhost: string;
  connectionTimeoutMs: number;
  heartbeatSeconds: number;
  prefetchCount: number;
  autoAck: boolean;
  mandatory: boolean;
  durable: boolean;
  requeueOnReject: boolean;
  scripts: PublishScripts;
}

export interface WebsocketSettings {
  protocols: string;
  messageType: string;
  connectionTimeoutMs: number;
  autoReconnect: boolean;
  scripts: { beforeConnect: string; onMessage: string };
}

export const mcpOperations = [
  "tools/call",
  "tools/list",
  "resources/read",
  "resources/list",
  "resources/templates/list",
  "prompts/get",
  "prompts/list",
  "ping",
] as const;
export type McpOperation = (typeof mcpOperations)[number];

export interface McpSettings {
  operation: McpOperation;
  target: string;
  protocolVersion: string;
}

export interface SoapSettings {
  version: "1.1" | "1.2";
  action: string;
  wsdlUrl: string;
  operation: string;
}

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

export const defaultMcpProtocolVersion = "2025-06-18";

export function defaultMcpSettings(): McpSettings {
  return { operation: "tools/call", target: "", protocolVersion: defaultMcpProtocolVersion };
}

export function defaultSoapSettings(): SoapSettings {
  return { version: "1.1", action: "", wsdlUrl: "", operation: "" };
}

/** Authorization defaults; a scope's bearer token is empty, a request's a reference. */
export function defaultAuthFields(bearerToken: string): AuthFields {
  return {
    apiKeyName: "",
    apiKeyPlacement: "header",
    apiKeyValue: "{{apiKey}}",
    awsAccessKeyId: "{{awsAccessKeyId}}",
    awsSecretAccessKey: "{{awsSecretAccessKey}}",
    awsRegion: "us-east-1",
    awsService: "execute-api",
    awsSessionToken: "",
    basicUsername: "{{username}}",
    basicPassword: "{{password}}",
    bearerToken,
    mtlsCertificateRef: "",
  };
}

export function defaultOAuth2Settings(): OAuth2Settings {
  return {
    grantType: "client_credentials",
    tokenUrl: "",
    clientId: "{{clientId}}",
    clientSecret: "{{clientSecret}}",
    scope: "",
    audience: "",
    username: "",
    password: "",
    clientAuth: "basic",
    authUrl: "",
    callbackUrl: "http://127.0.0.1:8765/callback",
    usePkce: true,
    refreshToken: "",
    expiresAt: 0,
  };
}

const credentialDefaults = (): Credentials => ({ username: "{{username}}", password: "{{password}}" });

function defaultContentTypeRow(): KeyValueRow {
  return { id: freshRowId(), key: "Content-Type", value: "application/json", description: "", enabled: true };
}

export function defaultRequestSettings(): RequestSettings {
  return {
    version: 1,
    editorBodies: {},
    graphql: {
      operationName: "",
      schemaDefinition: "",
      schemaUrl: "",
      variablesJson: "",
      schemaSource: "introspection",
      scripts: { beforeQuery: "", afterResponse: "" },
    },
    grpc: {
      serviceName: "",
      methodName: "",
      serviceDefinition: "",
      schemaName: "",
      schemaUrl: "",
      tlsServerName: "",
      reflectionCheckedAt: "",
      reflectionError: "",
      schemaSource: "reflection",
      useReflection: true,
      plaintext: false,
      emitDefaultValues: true,
      maxResponseMessageMb: 10,
      timeoutMs: 0,
      reflectionTimeoutMs: 30000,
      reflectionServiceNames: [],
      reflectionMethods: [],
      scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" },
    },
    http: {
      auth: defaultAuthFields("{{token}}"),
      authMode: "Inherit auth",
      bodyMode: "raw",
      rawFormat: "JSON",
      headers: [defaultContentTypeRow()],
      params: [],
      metadata: [],
      options: {
        followRedirects: true,
        resolveVariablesBeforeSend: true,
        saveResponseHistory: false,
        validateTlsCertificates: true,
      },
      scripts: { preRequest: "", postResponse: "", packages: [], snippets: [] },
      timeoutMs: 0,
    },
    kafka: {
      brokers: "",
      groupId: "",
      key: "",
      partition: "",
      schemaDefinition: "",
      schemaRegistryUrl: "",
      topic: "",
      acks: "all",
      clientId: "quelvar",
      compression: "none",
      mode: "producer",
      offsetReset: "latest",
      saslMechanism: "none",
      serializer: "json",
      ...credentialDefaults(),
      maxRecords: 10,
      timeoutMs: 30000,
      tls: false,
      scripts: { beforeProduce: "", afterDelivery: "" },
    },
    mqtt: {
      brokerUrl: "",
      lastWillPayload: "",
      lastWillTopic: "",
      subscribeTopic: "",
      topic: "",
      clientId: "quelvar",
      mode: "publish",
      payloadFormat: "json",
      ...credentialDefaults(),
      connectionTimeoutMs: 30000,
      keepAliveSeconds: 60,
      qos: 0,
      lastWillQos: 0,
      cleanSession: true,
      retain: false,
      lastWillRetain: false,
      useTls: false,
      scripts: { beforePublish: "", afterMessage: "" },
    },
    nats: {
      serverUrl: "",
      subject: "",
      queueGroup: "",
      durableName: "",
      authToken: "{{natsToken}}",
      clientId: "quelvar",
      clusterId: "test-cluster",
      inboxPrefix: "_INBOX",
      mode: "publish",
      payloadFormat: "json",
      startPosition: "new-only",
      ...credentialDefaults(),
      connectionTimeoutMs: 30000,
      requestTimeoutMs: 5000,
      maxMessages: 10,
      useStreaming: false,
      useTls: false,
      scripts: { beforePublish: "", afterMessage: "" },
    },
    rabbitmq: {
      brokerUrl: "",
      consumerTag: "",
      exchange: "",
      queue: "",
      routingKey: "",
      deliveryMode: "persistent",
      mode: "publish",
      payloadFormat: "json",
      vhost: "/",
      ...credentialDefaults(),
      connectionTimeoutMs: 30000,
      heartbeatSeconds: 60,
      prefetchCount: 10,
      autoAck: false,
      mandatory: false,
      durable: true,
      requeueOnReject: true,
      scripts: { beforePublish: "", afterMessage: "" },
    },
    websocket: {
      protocols: "",
      messageType: "text",
      connectionTimeoutMs: 30000,
      autoReconnect: false,
      scripts: { beforeConnect: "", onMessage: "" },
    },
  };
}

/**
 * The scalar fields of `defaults` (text, number, bool; nested objects alike) taken from `stored`
 * where the stored value has the default's JSON type. Lists and optional parts are left to the
 * caller; keys that `defaults` lacks are dropped.
 */
export function readShape<T extends object>(defaults: T, stored: unknown): T {
  const source = objectOr(stored);
  const out: JsonObject = {};
  for (const [key, fallback] of Object.entries(defaults)) {
    const value = source[key];
    if (typeof fallback === "string") out[key] = textOr(value, fallback);
    else if (typeof fallback === "number") out[key] = numberOr(value, fallback);
    else if (typeof fallback === "boolean") out[key] = boolOr(value, fallback);
    else if (isObject(fallback)) out[key] = readShape(fallback, value);
    else out[key] = fallback;
  }
  return out as T;
}

export function readOAuth2(stored: unknown): OAuth2Settings | undefined {
  return isObject(stored) ? readShape(defaultOAuth2Settings(), stored) : undefined;
}

/** Authorization fields of a request or a scope, `oauth2` only when it is stored as an object. */
export function readAuthFields(stored: unknown, bearerToken: string): AuthFields {
  const auth = readShape(defaultAuthFields(bearerToken), stored);
  const oauth2 = readOAuth2(objectOr(stored).oauth2);
  if (oauth2 !== undefined) auth.oauth2 = oauth2;
  return auth;
}

function readReflectionMethods(value: unknown): ReflectionMethod[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry) => isObject(entry) && typeof entry.serviceName === "string" && typeof entry.methodName === "string")
    .map((entry) => ({
      serviceName: entry.serviceName,
      methodName: entry.methodName,
      inputType: textOr(entry.inputType),
      outputType: textOr(entry.outputType),
      clientStreaming: boolOr(entry.clientStreaming, false),
      serverStreaming: boolOr(entry.serverStreaming, false),
    }));
}

function readMcp(stored: unknown): McpSettings | undefined {
  if (!isObject(stored)) return undefined;
  const fallback = defaultMcpSettings();
  const operation = mcpOperations.find((name) => name === stored.operation) ?? fallback.operation;
  const version = textOr(stored.protocolVersion).trim();
  return {
    operation,
    target: textOr(stored.target),
    protocolVersion: version === "" ? fallback.protocolVersion : version,
  };
}

function readSoap(stored: unknown): SoapSettings | undefined {
  if (!isObject(stored)) return undefined;
  const soap = readShape(defaultSoapSettings(), stored);
  if (soap.version !== "1.1" && soap.version !== "1.2") soap.version = "1.1";
  return soap;
}

/** Settings of a stored object (already parsed), by the reading rules. */
export function requestSettingsOf(stored: unknown): RequestSettings {
  const source = objectOr(stored);
  const defaults = defaultRequestSettings();
  const settings = readShape(defaults, source);
  settings.version = 1;

  const bodies = objectOr(source.editorBodies);
  settings.editorBodies = {};
  for (const label of canonicalProtocolOrder) {
    if (typeof bodies[label] === "string") settings.editorBodies[label] = bodies[label];
  }

  const grpc = objectOr(source.grpc);
  settings.grpc.reflectionServiceNames = Array.isArray(grpc.reflectionServiceNames)
    ? grpc.reflectionServiceNames.filter((name): name is string => typeof name === "string")
    : [];
  settings.grpc.reflectionMethods = readReflectionMethods(grpc.reflectionMethods);

  const http = objectOr(source.http);
  settings.http.auth = readAuthFields(http.auth, defaults.http.auth.bearerToken);
  // A missing headers list keeps the default Content-Type row; a stored one is taken as it is.
  settings.http.headers = Array.isArray(http.headers) ? readRows(http.headers) : defaults.http.headers;
  settings.http.params = readRows(http.params);
  settings.http.metadata = readRows(http.metadata);
  const scripts = objectOr(http.scripts);
  settings.http.scripts.packages = uniqueTexts(scripts.packages);
  settings.http.scripts.snippets = uniqueTexts(scripts.snippets);
  if (Array.isArray(http.assertions)) settings.http.assertions = http.assertions;

  const mcp = readMcp(source.mcp);
  if (mcp !== undefined) settings.mcp = mcp;
  const soap = readSoap(source.soap);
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
