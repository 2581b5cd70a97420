// The naming and labelling rules shared by the conversions, as tables.
import { describe, expect, it } from "vitest";
import type { MapNode, ServiceMap } from "./model";
import { groupMembers, identifierForm, newNodeId, nodeText, protocolLabel, quoteText, readProtocol, ungroupedNodes } from "./naming";

describe("identifierForm", () => {
  it.each([
    ["api", "api"],
    ["1st", "n_1st"],
    ["orders-api.v2", "orders_api_v2"],
    ["_x", "_x"],
    ["", "n_"],
    ["é", "_"],
  ])("%s", (text, form) => {
    expect(identifierForm(text)).toBe(form);
  });
});

describe("newNodeId", () => {
  it.each([
    ["", [], "node"],
    ["Orders API", [], "orders_api"],
    ["1st", [], "n_1st"],
    ["Orders", ["orders", "orders_2"], "orders_3"],
    ["  --Weird__  Name!! ", [], "weird_name"],
    ["", ["node"], "node_2"],
  ])("%j with %j taken", (label, taken, id) => {
    expect(newNodeId(label, taken)).toBe(id);
  });
});

describe("protocol labels", () => {
  it.each([
    [{ protocol: "http", label: "GET /x" }, "HTTP: GET /x"],
    [{ protocol: "grpc" }, "gRPC"],
    [{ protocol: "other", label: "calls" }, "calls"],
    [{ protocol: "other" }, ""],
  ] as const)("%j", (edge, label) => {
    expect(protocolLabel(edge)).toBe(label);
  });

  it.each([
    ["GET /users", { protocol: "other", label: "GET /users" }],
    ["grpc: GetUser", { protocol: "grpc", label: "GetUser" }],
    ["wss", { protocol: "websocket" }],
    ["HTTPS:  POST /a ", { protocol: "http", label: "POST /a" }],
    ["rest", { protocol: "http" }],
    ["RabbitMQ: orders", { protocol: "amqp", label: "orders" }],
    ["postgres", { protocol: "sql" }],
    ["calls", { protocol: "other", label: "calls" }],
    ["constructor", { protocol: "other", label: "constructor" }],
    ["", { protocol: "other" }],
  ])("reads %j", (text, expected) => {
    expect(readProtocol(text)).toEqual(expected);
  });
});

describe("texts", () => {
  const base: MapNode = { id: "a", type: "service", label: "API", x: 0, y: 0, width: 168, height: 64 };
  it.each([
    [base, "API"],
    [{ ...base, description: "Orders" }, "API\nOrders"],
    [{ ...base, cloud: { provider: "aws", service: "lambda" } }, "API\nAWS Lambda"],
    [{ ...base, description: "Own", cloud: { provider: "aws", service: "lambda" } }, "API\nOwn"],
  ] as [MapNode, string][])("node text %#", (node, text) => {
    expect(nodeText(node)).toBe(text);
  });

  it("quotes with backslash escapes", () => {
    expect(quoteText('a\\b "c"\nd')).toBe('"a\\\\b \\"c\\"\\nd"');
  });
});

describe("groupMembers", () => {
  const node = (id: string): MapNode => ({ id, type: "service", label: id, x: 0, y: 0, width: 168, height: 64 });
  const map: Pick<ServiceMap, "nodes" | "groups"> = {
    nodes: [node("a"), node("b"), node("c"), node("d")],
    groups: [
      { id: "g1", label: "One", nodeIds: ["b", "a", "ghost"] },
      { id: "g2", label: "Two", nodeIds: ["a", "c", "c"] },
      { id: "g3", label: "Three", nodeIds: ["a"] },
    ],
  };

  it("gives each node to the first group that lists it, once", () => {
    expect(groupMembers(map).map(({ group, nodes }) => [group.id, nodes.map((n) => n.id)])).toEqual([
      ["g1", ["b", "a"]],
      ["g2", ["c"]],
      ["g3", []],
    ]);
    expect(ungroupedNodes(map).map((n) => n.id)).toEqual(["d"]);
  });
});
