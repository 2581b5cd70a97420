// Finalisation after the pre-request scripts: headers re-resolved from their templates where the
// scripts left them, the body's bytes and Content-Type, the User-Agent, the AWS signature or the
// challenge credentials, and every variable the request refers to.
import { applyAuthorization } from "../../requests/auth/apply";
import type { Credentials } from "../../requests/auth/digest";
import type { Header } from "../../requests/roads/types";
import type { RequestSettings } from "../../requests/model";
import type { ScriptableRequest } from "../scripts";
import { isDynamic, resolveTemplates, templateNames, type RandomSource, type VariableMap } from "../templates";
import { bodyBytes, replacesContentType } from "./body";
import { apiKeyQueryParam, carriesBody, normalMethod, type PreparedRequest, type StoredRequestParts } from "./prepare";
import type { EffectiveSettings } from "./settings";
import { emptyUrlTarget, userAgent } from "./strings";

export interface FinaliseInput {
  request: StoredRequestParts;
  effective: EffectiveSettings;
  prepared: PreparedRequest;
  /** The request as the pre-request scripts left it. */
  scripted: ScriptableRequest;
  /** Globals overlaid by the scripted environment map. */
  variables: VariableMap;
  random?: RandomSource;
  now?: () => number;
}

export interface FinalisedRequest {
  bodyRaw: string;
  bodyBytes: Uint8Array;
  headers: Header[];
  method: string;
  url: string;
  digest?: Credentials;
  /** Sent as Basic only when a 401 asks for Basic. */
  ntlm?: Credentials;
  missingVariables: string[];
  variables: string[];
  target: string;
}

const isContentType = (h: Header) => h.name.trim().toLowerCase() === "content-type";
const blank = (text: string) => text.trim() === "";

/** Headers the scripts left as prepared get their template resolved again; each prepared entry matches once. */
function finalHeaders(prepared: PreparedRequest, scripted: readonly Header[], resolve: (t: string) => string): Header[] {
  const taken = new Set<number>();
  return scripted.map((header) => {
    const index = prepared.headers.findIndex((p, i) => !taken.has(i) && p.name === header.name && p.value === header.value);
    if (index < 0) return { name: header.name, value: resolve(header.value) };
    taken.add(index);
    return { name: header.name, value: resolve(prepared.headerTemplates[index].template) };
  });
}

function withContentType(headers: Header[], contentType: string): Header[] {
  if (!headers.some(isContentType)) return [...headers, { name: "Content-Type", value: contentType }];
  return headers.map((h) => (isContentType(h) && replacesContentType(h.value) ? { name: h.name, value: contentType } : h));
}

/** The texts of the protocol's own fields that may hold templates. */
function protocolTexts(protocol: StoredRequestParts["protocol"], s: RequestSettings, body: string): string[] {
  switch (protocol) {
    case "GraphQL":
      return [body, s.graphql.operationName, s.graphql.variablesJson, s.graphql.schemaUrl];
    case "WebSocket":
      return [body, s.websocket.protocols];
    case "Kafka": {
      const k = s.kafka;
      return [body, k.brokers, k.topic, k.key, k.groupId, k.schemaRegistryUrl, k.username, k.password];
    }
    case "MQTT": {
      const m = s.mqtt;
      return [body, m.brokerUrl, m.clientId, m.lastWillPayload, m.lastWillTopic, m.password, m.subscribeTopic, m.topic, m.username];
    }
    case "RabbitMQ": {
      const r = s.rabbitmq;
      return [body, r.brokerUrl, r.consumerTag, r.exchange, r.password, r.queue, r.routingKey, r.username, r.vhost];
    }
    case "NATS": {
      const n = s.nats;
      return [body, n.authToken, n.clientId, n.clusterId, n.durableName, n.inboxPrefix, n.password, n.queueGroup, n.serverUrl, n.subject, n.username];
    }
    default:
      return [];
  }
}

function authTexts({ authorization }: EffectiveSettings): string[] {
  const f = authorization.fields;
  switch (authorization.mode) {
    case "Bearer token":
    case "JWT Bearer":
    case "OAuth 2.0":
      return [f.bearerToken];
    case "AWS signature":
      return [f.awsAccessKeyId, f.awsSecretAccessKey, f.awsSessionToken, f.awsRegion, f.awsService];
    case "Basic auth":
    case "Digest auth":
    case "NTLM authentication":
    case "Hawk authentication":
    case "OAuth 1.0":
    case "Akamai EdgeGrid":
    case "ASAP (Atlassian)":
      return [f.basicUsername, f.basicPassword];
    case "API key":
      return [f.apiKeyValue];
    case "mTLS certificate":
      return [f.mtlsCertificateRef];
    default:
      return [];
  }
}

export async function finaliseRequest(input: FinaliseInput): Promise<FinalisedRequest> {
  const { request, effective, prepared, scripted, variables, random, now } = input;
  const { http } = effective.settings;
  const resolve = (text: string) => resolveTemplates(text, variables, random);
  const method = normalMethod(scripted.method);
  const url = resolve(scripted.url);
  let headers = finalHeaders(prepared, scripted.headers, resolve);

  const carried = carriesBody(method, scripted.bodyMode);
  const bodyRaw = carried ? resolve(scripted.bodyRaw) : "";
  const body = carried ? bodyBytes(scripted.bodyMode, bodyRaw, http.rawFormat, random) : { bytes: new Uint8Array() };
  if (body.contentType !== undefined && body.bytes.length > 0) headers = withContentType(headers, body.contentType);
  if (body.bytes.length === 0) headers = headers.filter((h) => !(isContentType(h) && h.value.trim().toLowerCase() === "application/json"));
  if (!headers.some((h) => h.name.trim().toLowerCase() === "user-agent")) headers.push({ name: "User-Agent", value: userAgent });

  const out: FinalisedRequest = { bodyRaw, bodyBytes: body.bytes, headers, method, url, missingVariables: [], variables: [], target: "" };
  const { mode, fields } = effective.authorization;
  if (mode === "AWS signature") {
    // Throws the sentence that names the blank or unresolved field, or the signing failure.
    const applied = await applyAuthorization(effective.authorization, { method, url, headers, body: body.bytes }, { resolve, now });
    if (applied.signedHeaders) out.headers = applied.signedHeaders;
  }
  const credentials = { username: resolve(fields.basicUsername), password: resolve(fields.basicPassword) };
  const hasCredentials = !blank(credentials.username) || !blank(credentials.password);
  if (mode === "Digest auth" && hasCredentials) out.digest = credentials;
  if (mode === "NTLM authentication" && hasCredentials) out.ntlm = credentials;

  const apiKey = apiKeyQueryParam(effective);
  const referenced = [
    request.url,
    ...http.params.filter((p) => p.enabled).flatMap((p) => [p.key, p.value]),
    ...(apiKey ? [apiKey.key, apiKey.value] : []),
    ...http.headers.filter((h) => h.enabled).flatMap((h) => [h.key, h.value]),
    ...authTexts(effective),
    ...protocolTexts(request.protocol, effective.settings, request.body),
    ...(carried ? [request.body] : []),
    url,
    ...out.headers.map((h) => h.value),
    bodyRaw,
  ];
  out.variables = [...new Set(referenced.flatMap(templateNames))];
  const defined = (name: string) => Object.prototype.hasOwnProperty.call(variables, name);
  out.missingVariables = out.variables.filter((name) => !defined(name) && !isDynamic(name));
  out.target = `${method} ${url.trim() === "" ? emptyUrlTarget : url}`;
  return out;
}
