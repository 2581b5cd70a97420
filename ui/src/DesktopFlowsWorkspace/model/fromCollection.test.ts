// A flow from a collection's requests, in the server's form, and the flows that run a request.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { RequestProtocol, RequestSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { flowFromCollection, flowsUsingRequest } from "./fromCollection";
import { readFlow } from "./records";

const request = (id: string, protocol: RequestProtocol, name: string, method = "GET", url = "") => create(RequestSchema, { id, protocol, name, method, url });

describe("flowFromCollection", () => {
  it("chains a manual start and one step per HTTP or GraphQL request, 280 apart", () => {
    const flow = flowFromCollection("Orders", [
      request("r1", RequestProtocol.HTTP, "List"),
      request("r2", RequestProtocol.GRAPHQL, "Query"),
      request("r3", RequestProtocol.WEBSOCKET, "Live"),
      request("r4", RequestProtocol.HTTP, "", "POST", "{{base}}/orders"),
      request("r5", RequestProtocol.GRPC, "Call"),
      request("r6", RequestProtocol.HTTP, "  ", "", ""),
    ], "org-1", "ws-1");
    expect([flow.id, flow.name, flow.organizationId, flow.workspaceId, flow.description]).toEqual(["", "Orders", "org-1", "ws-1", ""]);
    expect(flow.nodes.map((n) => [n.id, n.kind, n.name, n.description, JSON.parse(n.configJson), n.positionX, n.positionY])).toEqual([
      ["start", "trigger", "Start", "Manual run", { triggerMode: "manual" }, 80, 200],
      ["step-1", "rest", "List", "", { requestSource: "saved", requestId: "r1", protocol: "HTTP" }, 360, 200],
      ["step-2", "graphql", "Query", "", { requestSource: "saved", requestId: "r2", protocol: "GraphQL" }, 640, 200],
      ["step-3", "rest", "POST {{base}}/orders", "", { requestSource: "saved", requestId: "r4", protocol: "HTTP" }, 920, 200],
      ["step-4", "rest", "Request 4", "", { requestSource: "saved", requestId: "r6", protocol: "HTTP" }, 1200, 200],
    ]);
    expect(flow.edges.map((e) => [e.id, e.fromNodeId, e.toNodeId, e.label])).toEqual([
      ["edge-1", "start", "step-1", ""],
      ["edge-2", "step-1", "step-2", ""],
      ["edge-3", "step-2", "step-3", ""],
      ["edge-4", "step-3", "step-4", ""],
    ]);
  });

  it("names a flow given no name New flow", () => {
    expect(flowFromCollection("  ", []).name).toBe("New flow");
  });
});

describe("flowsUsingRequest", () => {
  const flowWith = (id: string, settings: Record<string, string>) => readFlow({ id, nodes: [{ templateId: "request-http", configJson: JSON.stringify(settings) }] })!;
  it("finds the flows whose steps name the request from any source but inline", () => {
    const flows = [
      flowWith("saved", { requestSource: "saved", requestId: "r1" }),
      flowWith("implicit", { requestId: "r1" }),
      flowWith("inline", { requestSource: "inline", requestId: "r1" }),
      flowWith("other", { requestSource: "saved", requestId: "r2" }),
      readFlow({ id: "bad", nodes: [{ templateId: "request-http", configJson: "nope" }] })!,
    ];
    expect(flowsUsingRequest(flows, "r1").map((f) => f.id)).toEqual(["saved", "implicit"]);
  });
});
