// The editor's tab model: each protocol's tabs and default, where the body lives, the tab after a
// protocol switch, every count rule and every content mark.
import { describe, expect, it } from "vitest";
import {
  defaultRequestSettings,
  newDraft,
  protocolLabels,
  writeRequestSettings,
  type ProtocolLabel,
  type RequestDraft,
  type RequestSettings,
} from "../../requests/model";
import { bodyTab, defaultTab, editorTabFor, editorTabs, showsBodyEditor, tabAfterSwitch, tabLabel, tabMark, variablesCount } from "./tabs";

const http = ["Docs", "Params", "Authorization", "Headers", "Body", "Scripts", "Tests", "Settings"];
const messaging = ["Docs", "Message", "Connection", "Headers", "Events", "Scripts", "Settings"];

describe("tabs per protocol", () => {
  it.each<[ProtocolLabel, string[], string, string]>([
    ["HTTP", http, "Params", "Body"],
    ["SOAP", http, "Body", "Body"],
    ["GraphQL", ["Docs", "Query", "Variables", "Authorization", "Headers", "Schema", "Scripts", "Tests", "Settings"], "Query", "Query"],
    ["gRPC", ["Docs", "Message", "Authorization", "Metadata", "Service definition", "Scripts", "Settings"], "Message", "Message"],
    ["WebSocket", ["Docs", "Messages", "Authorization", "Headers", "Connection", "Events", "Scripts", "Settings"], "Messages", "Messages"],
    ["Kafka", ["Docs", "Producer", "Consumer", "Headers", "Schema", "Connection", "Scripts", "Settings"], "Producer", "Producer"],
    ["MQTT", messaging, "Message", "Message"],
    ["RabbitMQ", messaging, "Message", "Message"],
    ["NATS", messaging, "Message", "Message"],
    ["MCP", ["Docs", "Call", "Authorization", "Headers", "Scripts", "Tests", "Settings"], "Call", "Call"],
  ])("%s", (protocol, tabs, first, body) => {
    expect(editorTabs(protocol)).toEqual(tabs);
    expect(defaultTab(protocol)).toBe(first);
    // The default tab is the first after Docs, except SOAP's, which opens on its envelope.
    if (protocol !== "SOAP") expect(editorTabs(protocol)[1]).toBe(first);
    expect(bodyTab(protocol)).toBe(body);
    expect(showsBodyEditor(protocol, body)).toBe(true);
  });

  it("the body editor also shows on Tests where a protocol has them, and on Kafka's Consumer", () => {
    const shown = protocolLabels.flatMap((p) => editorTabs(p).filter((t) => showsBodyEditor(p, t)).map((t) => `${p} ${t}`));
    expect(shown).toEqual([
      "HTTP Body",
      "HTTP Tests",
      "GraphQL Query",
      "GraphQL Tests",
      "gRPC Message",
      "WebSocket Messages",
      "Kafka Producer",
      "Kafka Consumer",
      "MQTT Message",
      "RabbitMQ Message",
      "NATS Message",
      "MCP Call",
      "MCP Tests",
      "SOAP Body",
      "SOAP Tests",
    ]);
  });

  it.each<[ProtocolLabel, string | null, string]>([
    ["gRPC", "Body", "Message"],
    ["GraphQL", "Headers", "Headers"],
    ["gRPC", "Headers", "Message"],
    ["gRPC", "Metadata", "Metadata"],
    ["SOAP", "Params", "Params"],
    ["HTTP", "Query", "Params"],
    ["MCP", null, "Call"],
  ])("switching to %s with %s open opens %s", (protocol, open, expected) => {
    expect(tabAfterSwitch(protocol, open)).toBe(expected);
  });

  it("a tab named in the address by its slug", () => {
    expect(editorTabFor("gRPC", "service-definition")).toBe("Service definition");
    expect(editorTabFor("HTTP", "nothing")).toBe("Params");
  });
});

function draftWith(protocol: ProtocolLabel, change: (s: RequestSettings) => void, fields: Partial<RequestDraft> = {}): RequestDraft {
  const settings = defaultRequestSettings();
  change(settings);
  return { ...newDraft(protocol), ...fields, protocol, settingsJson: writeRequestSettings(settings) };
}

const row = (key: string, enabled = true) => ({ id: `r-${key}-${enabled}`, key, value: "v", description: "", enabled });

describe("labels with counts", () => {
  it.each<[string, string, RequestDraft, string]>([
    ["Params", "from the URL while no row has a key", draftWith("HTTP", () => {}, { url: "/p?a=1&b=2" }), "Params 2"],
    ["Params", "enabled rows with a key only", draftWith("HTTP", (s) => (s.http.params = [row("a"), row("b", false), row(" ")]), { url: "/p?x=1" }), "Params 1"],
    ["Params", "none", draftWith("HTTP", () => {}), "Params"],
    ["Headers", "the new request's Content-Type", newDraft("HTTP"), "Headers 1"],
    ["Headers", "disabled and keyless rows left out", draftWith("HTTP", (s) => (s.http.headers = [row("A"), row("B", false), row("")])), "Headers 1"],
    ["Variables", "blank", draftWith("GraphQL", (s) => (s.graphql.variablesJson = "  ")), "Variables"],
    ["Variables", "an empty object", draftWith("GraphQL", (s) => (s.graphql.variablesJson = "{}")), "Variables"],
    ["Variables", "two keys", draftWith("GraphQL", (s) => (s.graphql.variablesJson = '{"a":1,"b":{"c":2}}')), "Variables 2"],
    ["Variables", "an array", draftWith("GraphQL", (s) => (s.graphql.variablesJson = "[1]")), "Variables 1"],
    ["Variables", "text that does not parse", draftWith("GraphQL", (s) => (s.graphql.variablesJson = '{"a":')), "Variables 1"],
    ["Variables", "a number", draftWith("GraphQL", (s) => (s.graphql.variablesJson = "7")), "Variables 1"],
    [
      "Tests",
      "enabled assertions",
      draftWith("HTTP", (s) => {
        s.http.assertions = [
          { id: "a", source: "status", operator: "equals", expected: "200" },
          { id: "b", enabled: false, source: "status", operator: "equals", expected: "200" },
          { id: "c", enabled: true, source: "header", path: "x", operator: "exists" },
        ];
      }),
      "Tests 2",
    ],
    ["Scripts", "HTTP pair", draftWith("HTTP", (s) => (s.http.scripts.preRequest = "x")), "Scripts 1"],
    ["Scripts", "gRPC three", draftWith("gRPC", (s) => (s.grpc.scripts = { beforeInvoke: "a", onMessage: " ", afterResponse: "c" })), "Scripts 2"],
    ["Scripts", "GraphQL's own pair, not HTTP's", draftWith("GraphQL", (s) => ((s.http.scripts.preRequest = "x"), (s.graphql.scripts.afterResponse = "y"))), "Scripts 1"],
    ["Scripts", "MCP and SOAP use the HTTP pair", draftWith("MCP", (s) => ((s.http.scripts.preRequest = "x"), (s.http.scripts.postResponse = "y"))), "Scripts 2"],
    ["Scripts", "Kafka's own pair", draftWith("Kafka", (s) => (s.kafka.scripts.afterDelivery = "y")), "Scripts 1"],
  ])("%s: %s", (tab, _what, draft, label) => {
    expect(tabLabel(tab, draft)).toBe(label);
  });

  it("counts nothing on other tabs", () => {
    expect(tabLabel("Authorization", newDraft("HTTP"))).toBe("Authorization");
  });

  it("GraphQL variables: the counting rule", () => {
    expect([variablesCount(""), variablesCount("{}"), variablesCount("[1,2,3]"), variablesCount("null"), variablesCount('{"a":1}')]).toEqual([0, 0, 1, 1, 1]);
  });
});

describe("content marks", () => {
  it.each<[string, ProtocolLabel, (s: RequestSettings) => void, Partial<RequestDraft>, boolean]>([
    ["Query", "GraphQL", () => {}, { body: "{ a }" }, true],
    ["Query", "GraphQL", () => {}, { body: "  " }, false],
    ["Variables", "GraphQL", (s) => (s.graphql.variablesJson = "{}"), {}, true],
    ["Variables", "GraphQL", () => {}, {}, false],
    ["Body", "HTTP", () => {}, { body: "x" }, true],
    ["Body", "HTTP", (s) => (s.http.bodyMode = "none"), { body: "x" }, false],
    ["Body", "HTTP", () => {}, { body: " \n" }, false],
    ["Schema", "Kafka", () => {}, {}, false],
    ["Schema", "Kafka", (s) => (s.kafka.serializer = "avro"), {}, true],
    ["Schema", "Kafka", (s) => (s.kafka.schemaRegistryUrl = "http://r"), {}, true],
    ["Schema", "GraphQL", (s) => (s.graphql.schemaUrl = "http://s"), {}, true],
    ["Schema", "GraphQL", (s) => (s.graphql.schemaDefinition = "type Q { a: Int }"), {}, true],
    ["Schema", "GraphQL", () => {}, {}, false],
    ["Service definition", "gRPC", () => {}, {}, true],
    ["Service definition", "gRPC", (s) => (s.grpc.useReflection = false), {}, false],
    ["Service definition", "gRPC", (s) => ((s.grpc.useReflection = false), (s.grpc.methodName = "M")), {}, true],
    ["Scripts", "WebSocket", (s) => (s.websocket.scripts.onMessage = "x"), {}, true],
    ["Scripts", "WebSocket", (s) => (s.http.scripts.preRequest = "x"), {}, false],
    ["Messages", "WebSocket", () => {}, { body: "hi" }, true],
    ["Messages", "WebSocket", () => {}, {}, false],
    ["Connection", "Kafka", (s) => (s.kafka.clientId = ""), {}, false],
    ["Connection", "Kafka", (s) => ((s.kafka.clientId = ""), (s.kafka.saslMechanism = "plain")), {}, true],
    ["Connection", "Kafka", (s) => ((s.kafka.clientId = ""), (s.kafka.tls = true)), {}, true],
    ["Connection", "MQTT", (s) => (s.mqtt.clientId = ""), {}, false],
    ["Connection", "MQTT", (s) => ((s.mqtt.clientId = ""), (s.mqtt.lastWillTopic = "t")), {}, true],
    ["Connection", "RabbitMQ", () => {}, {}, false],
    ["Connection", "RabbitMQ", (s) => (s.rabbitmq.vhost = "/x"), {}, true],
    ["Connection", "RabbitMQ", (s) => (s.rabbitmq.consumerTag = "c"), {}, true],
    ["Connection", "NATS", (s) => (s.nats.clientId = ""), {}, false],
    ["Connection", "NATS", (s) => ((s.nats.clientId = ""), (s.nats.useStreaming = true)), {}, true],
    ["Connection", "WebSocket", () => {}, {}, false],
    ["Connection", "WebSocket", (s) => (s.websocket.autoReconnect = true), {}, true],
    ["Message", "MQTT", (s) => (s.mqtt.subscribeTopic = "a/#"), {}, true],
    ["Message", "MQTT", () => {}, {}, false],
    ["Message", "RabbitMQ", (s) => (s.rabbitmq.routingKey = "k"), {}, true],
    ["Message", "NATS", (s) => (s.nats.queueGroup = "g"), {}, true],
    ["Message", "NATS", () => {}, { body: "x" }, true],
    ["Call", "MCP", (s) => (s.mcp = { operation: "tools/call", target: "echo", protocolVersion: "2025-06-18" }), {}, true],
    ["Call", "MCP", () => {}, { body: "{}" }, true],
    ["Call", "MCP", () => {}, {}, false],
    ["Producer", "Kafka", (s) => (s.kafka.key = "k"), {}, true],
    ["Producer", "Kafka", () => {}, {}, false],
    ["Consumer", "Kafka", (s) => (s.kafka.mode = "consumer"), {}, true],
    ["Consumer", "Kafka", (s) => (s.kafka.groupId = "g"), {}, true],
    ["Consumer", "Kafka", () => {}, {}, false],
    ["Headers", "HTTP", () => {}, {}, false],
  ])("%s of %s", (tab, protocol, change, fields, marked) => {
    expect(tabMark(tab, draftWith(protocol, change, fields))).toBe(marked);
  });
});
