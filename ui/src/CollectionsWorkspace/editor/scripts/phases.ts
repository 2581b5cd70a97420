// The script phases of each protocol (label, description, the settings field that holds the text)
// and the example script of a phase. Pure; the Scripts tab and the tab counts read the same table.
import type { ProtocolLabel, RequestSettings } from "../../../requests/model";
import { phaseTexts } from "../strings";

/** gRPC's three phases; every other protocol stores "preRequest" and "postResponse". */
export type PhaseValue = "preRequest" | "postResponse" | "beforeInvoke" | "onMessage" | "afterResponse";

type ScriptSection = "http" | "graphql" | "grpc" | "websocket" | "kafka" | "mqtt" | "rabbitmq" | "nats";

export interface Phase {
  value: PhaseValue;
  label: string;
  description: string;
}

interface Binding extends Phase {
  /** Where the text lives: `settings[section].scripts[field]`. */
  section: ScriptSection;
  field: string;
}

const p = phaseTexts;

function pair(section: ScriptSection, first: [string, string, string], second: [string, string, string]): Binding[] {
  return [
    { value: "preRequest", section, field: first[0], label: first[1], description: first[2] },
    { value: "postResponse", section, field: second[0], label: second[1], description: second[2] },
  ];
}

const http = pair("http", ["preRequest", ...p.preRequest], ["postResponse", ...p.postResponse]);

const bindings: Record<ProtocolLabel, Binding[]> = {
  HTTP: http,
  SOAP: http,
  MCP: http,
  GraphQL: pair("graphql", ["beforeQuery", ...p.beforeQuery], ["afterResponse", ...p.graphqlAfterResponse]),
  gRPC: [
    { value: "beforeInvoke", section: "grpc", field: "beforeInvoke", label: p.beforeInvoke[0], description: p.beforeInvoke[1] },
    { value: "onMessage", section: "grpc", field: "onMessage", label: p.grpcOnMessage[0], description: p.grpcOnMessage[1] },
    { value: "afterResponse", section: "grpc", field: "afterResponse", label: p.grpcAfterResponse[0], description: p.grpcAfterResponse[1] },
  ],
  WebSocket: pair("websocket", ["beforeConnect", ...p.beforeConnect], ["onMessage", ...p.websocketOnMessage]),
  Kafka: pair("kafka", ["beforeProduce", ...p.beforeProduce], ["afterDelivery", ...p.afterDelivery]),
  MQTT: pair("mqtt", ["beforePublish", ...p.mqttBefore], ["afterMessage", ...p.mqttAfter]),
  RabbitMQ: pair("rabbitmq", ["beforePublish", ...p.rabbitmqBefore], ["afterMessage", ...p.rabbitmqAfter]),
  NATS: pair("nats", ["beforePublish", ...p.natsBefore], ["afterMessage", ...p.natsAfter]),
};

function bindingsOf(protocol: ProtocolLabel): Binding[] {
  return bindings[protocol] ?? http;
}

export function scriptPhases(protocol: ProtocolLabel): Phase[] {
  return bindingsOf(protocol).map(({ value, label, description }) => ({ value, label, description }));
}

/** The phase's description; a value the protocol does not have reads as the general sentence. */
export function phaseDescription(protocol: ProtocolLabel, value: string): string {
  return bindingsOf(protocol).find((b) => b.value === value)?.description ?? p.unknown;
}

function scriptsOf(settings: RequestSettings, section: ScriptSection): Record<string, unknown> {
  return settings[section].scripts as unknown as Record<string, unknown>;
}

/** The protocol's scripts by phase value, in phase order. */
export function readPhaseScripts(protocol: ProtocolLabel, settings: RequestSettings): Partial<Record<PhaseValue, string>> {
  const out: Partial<Record<PhaseValue, string>> = {};
  for (const b of bindingsOf(protocol)) {
    const text = scriptsOf(settings, b.section)[b.field];
    out[b.value] = typeof text === "string" ? text : "";
  }
  return out;
}

/** The settings with the phases named in `scripts` written into the protocol's fields. */
export function writePhaseScripts(protocol: ProtocolLabel, settings: RequestSettings, scripts: Partial<Record<PhaseValue, string>>): RequestSettings {
  const next = { ...settings };
  for (const b of bindingsOf(protocol)) {
    const text = scripts[b.value];
    if (text === undefined) continue;
    const section = { ...next[b.section], scripts: { ...scriptsOf(next, b.section), [b.field]: text } };
    (next as Record<ScriptSection, unknown>)[b.section] = section;
  }
  return next;
}

/** The example of a phase ("Insert example" and the empty editor's placeholder). */
export function phaseExample(value: string, requestName: string): string {
  const preparing = `console.log("Preparing ${requestName}");`;
  switch (value) {
    case "preRequest":
      return [`cm.environment.set("requestId", crypto.randomUUID());`, preparing].join("\n");
    case "beforeInvoke":
      return [
        `const uuid = cm.require("uuid");`,
        `rm.environment.set("requestId", uuid.v4());`,
        `rm.request.headers.set("x-request-id", cm.environment.get("requestId"));`,
        preparing,
      ].join("\n");
    case "onMessage":
      return messageShape;
    default:
      return [`cm.test("Status code is successful", () => {`, `  cm.expect(cm.response.code).to.be.within(200, 299);`, `});`].join("\n");
  }
}

/** The code of the "grpc-message-shape" snippet, also gRPC's "On message" example. */
export const messageShape = [
  `const message = JSON.parse(cm.request.body.raw || "{}");`,
  `message.request_id = cm.environment.get("requestId");`,
  `rm.request.body.raw = JSON.stringify(message, null, 2);`,
].join("\n");
