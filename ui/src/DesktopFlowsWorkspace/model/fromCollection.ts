// A flow made from a collection's requests (the collections tree's "Create flow"), written straight
// in the server's form, and the flows whose steps run a given saved request.
import { create } from "@bufbuild/protobuf";
import {
  FlowEdgeSchema,
  FlowNodeSchema,
  FlowSchema,
  RequestProtocol,
  type Flow as ServerFlow,
  type Request,
} from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { settingsOf, type Flow } from "./records";
import { fromCollectionTexts } from "../strings";

const start = { x: 80, y: 200 };
const spacing = 280;

/** The requests a flow can run as steps: HTTP and GraphQL. */
export function flowRequests(requests: readonly Request[]): Request[] {
  return requests.filter((r) => r.protocol === RequestProtocol.HTTP || r.protocol === RequestProtocol.GRAPHQL);
}

function stepName(request: Request, n: number): string {
  const name = request.name.trim();
  if (name !== "") return name;
  const described = [request.method.trim(), request.url.trim()].filter((part) => part !== "").join(" ");
  return described !== "" ? described : fromCollectionTexts.requestNumbered(n);
}

export function flowFromCollection(name: string, requests: readonly Request[], organizationId = "", workspaceId = ""): ServerFlow {
  const steps = flowRequests(requests);
  const nodes = [
    create(FlowNodeSchema, {
      id: "start",
      kind: "trigger",
      name: fromCollectionTexts.startName,
      description: fromCollectionTexts.startDescription,
      configJson: JSON.stringify({ triggerMode: "manual" }),
      positionX: start.x,
      positionY: start.y,
    }),
    ...steps.map((request, index) => {
      const graphql = request.protocol === RequestProtocol.GRAPHQL;
      return create(FlowNodeSchema, {
        id: `step-${index + 1}`,
        kind: graphql ? "graphql" : "rest",
        name: stepName(request, index + 1),
        configJson: JSON.stringify({ requestSource: "saved", requestId: request.id, protocol: graphql ? "GraphQL" : "HTTP" }),
        positionX: start.x + spacing * (index + 1),
        positionY: start.y,
      });
    }),
  ];
  const edges = steps.map((_, index) =>
    create(FlowEdgeSchema, { id: `edge-${index + 1}`, fromNodeId: nodes[index].id, toNodeId: nodes[index + 1].id }),
  );
  return create(FlowSchema, { organizationId, workspaceId, name: name.trim() || fromCollectionTexts.defaultName, nodes, edges });
}

export function flowsUsingRequest(flows: readonly Flow[], requestId: string): Flow[] {
  return flows.filter((flow) =>
    flow.nodes.some((node) => {
      const settings = settingsOf(node.configJson);
      return settings.requestId === requestId && settings.requestSource !== "inline";
    }),
  );
}
