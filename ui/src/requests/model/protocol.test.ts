import { describe, expect, it } from "vitest";
import {
  defaultMethod,
  newRequestMenuOrder,
  protocolBadge,
  protocolDescription,
  protocolLabel,
  protocolNumber,
  selectorProtocolOrder,
  canonicalProtocolOrder,
} from "./protocol";
import { RequestProtocol } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";

describe("protocolLabel", () => {
  it.each<[unknown, string]>([
    [10, "SOAP"],
    ["SOAP", "SOAP"],
    ["REQUEST_PROTOCOL_SOAP", "SOAP"],
    ["request_protocol_grpc", "gRPC"],
    ["rabbit", "RabbitMQ"],
    ["RabbitMQ", "RabbitMQ"],
    ["nats_streaming", "NATS"],
    ["stan", "NATS"],
    ["graphql", "GraphQL"],
    ["WebSocket", "WebSocket"],
    ["REST", "HTTP"],
    [0, "HTTP"],
    [1, "HTTP"],
    [9, "MCP"],
    [11, "HTTP"],
    [-1, "HTTP"],
    [2.5, "HTTP"],
    ["", "HTTP"],
    ["constructor", "HTTP"],
    [null, "HTTP"],
    [undefined, "HTTP"],
    [{}, "HTTP"],
  ])("%j gives %s", (value, label) => {
    expect(protocolLabel(value)).toBe(label);
  });

  it("agrees with the server enumeration for every number", () => {
    for (const label of canonicalProtocolOrder) {
      const number = protocolNumber(label);
      expect(protocolLabel(number)).toBe(label);
      expect(protocolLabel(RequestProtocol[number])).toBe(label);
    }
  });
});

describe("protocolNumber", () => {
  it.each([
    ["HTTP", 1],
    ["GraphQL", 2],
    ["gRPC", 3],
    ["WebSocket", 4],
    ["Kafka", 5],
    ["MQTT", 6],
    ["RabbitMQ", 7],
    ["NATS", 8],
    ["MCP", 9],
    ["SOAP", 10],
    ["SSE", 1],
    ["graphql", 1],
    ["toString", 1],
  ])("%s is %i", (label, number) => {
    expect(protocolNumber(label)).toBe(number);
  });
});

describe("protocol facts", () => {
  it("keeps the three orders", () => {
    expect(canonicalProtocolOrder.join()).toBe("HTTP,GraphQL,gRPC,WebSocket,Kafka,MQTT,RabbitMQ,NATS,MCP,SOAP");
    expect(selectorProtocolOrder.join()).toBe("HTTP,SOAP,GraphQL,gRPC,WebSocket,Kafka,MQTT,RabbitMQ,NATS,MCP");
    expect(newRequestMenuOrder.join()).toBe("HTTP,SSE,SOAP,GraphQL,gRPC,WebSocket,Kafka,MQTT,RabbitMQ,NATS,MCP");
  });

  it.each([
    ["HTTP", "HTTP", "GET"],
    ["GraphQL", "GQL", "POST"],
    ["gRPC", "gRPC", ""],
    ["WebSocket", "WS", ""],
    ["RabbitMQ", "RMQ", ""],
    ["SOAP", "SOAP", "POST"],
  ])("%s has badge %s and method %j", (label, badge, method) => {
    expect(protocolBadge(label)).toBe(badge);
    expect(defaultMethod(label)).toBe(method);
    expect(protocolDescription(label)).not.toBe("");
  });
});
