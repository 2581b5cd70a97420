// The server form of a flow: packing of the description and of each node's settings, the server
// kind and id rules, and reading back with the catalogue lookup, old ports and bad values.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { FlowSchema, type Flow as ServerFlow } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { newNode } from "./factory";
import { readFlow, type Flow } from "./records";
import { descriptionPrefix, fromServer, guessTags, toServer } from "./serverForm";

const org = "org-1";
const ws = "5d1a2c3e-7f40-4b8a-9c61-2e0f4a7b8d93";

function flowOf(change: Partial<Flow>): Flow {
  return { ...readFlow({ name: "F", nodes: [] })!, ...change };
}

function serverFlow(nodes: Array<Record<string, unknown>>, edges: Array<Record<string, unknown>> = [], description = ""): ServerFlow {
  return create(FlowSchema, { id: "f", name: "F", description, nodes, edges, updatedAt: "2025-03-04T05:06:07Z" });
}

const packedNode = (id: string, ui: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({
  id,
  kind: "rest",
  name: "Step",
  configJson: JSON.stringify({ [`_quelvarUi`]: ui }),
  ...extra,
});

describe("toServer", () => {
  it("sends a server id only, the trimmed name or Untitled Flow, rounded positions and every edge with its label", () => {
    const a = newNode("trigger-manual", { x: 10.6, y: 20.2 })!;
    const b = newNode("request-graphql", { x: 300, y: 20 })!;
    const local = flowOf({ id: "flow:abc", name: "  Orders  ", nodes: [{ ...a, x: 10.6, y: 20.2 }, b], connections: [{ id: "e1", from: a.id, fromPort: "output-0", to: b.id, toPort: "input" }] });
    const packed = toServer(local, org, ws);
    expect([packed.id, packed.name, packed.organizationId, packed.workspaceId]).toEqual(["", "Orders", org, ws]);
    expect(packed.nodes.map((n) => [n.kind, n.positionX, n.positionY])).toEqual([["trigger", 11, 20], ["graphql", 300, 20]]);
    expect(packed.edges.map((e) => [e.id, e.fromNodeId, e.toNodeId, e.label])).toEqual([["e1", a.id, b.id, ""]]);
    expect(toServer({ ...local, id: ws, name: "   " }, org, ws)).toMatchObject({ id: ws, name: "Untitled Flow" });
  });

  it("keeps each connection's ports and tone on the node it leaves", () => {
    const branch = newNode("logic-if", { x: 0, y: 0 })!;
    const yes = newNode("end-success", { x: 200, y: 0 })!;
    const no = newNode("end-error", { x: 200, y: 150 })!;
    const flow = flowOf({
      nodes: [branch, yes, no],
      connections: [
        { id: "c-true", from: branch.id, fromPort: "output-0", to: yes.id, toPort: "input", label: "True", tone: "teal" },
        { id: "c-false", from: branch.id, fromPort: "output-1", to: no.id, toPort: "input", label: "False", tone: "coral" },
      ],
    });
    const [packedBranch, packedYes] = toServer(flow, org, ws).nodes;
    const ui = JSON.parse(packedBranch.configJson)._quelvarUi;
    expect(ui.connectionMeta).toEqual({
      "c-true": { fromPort: "output-0", toPort: "input", tone: "teal" },
      "c-false": { fromPort: "output-1", toPort: "input", tone: "coral" },
    });
    expect(ui).toMatchObject({ category: "logic", displayKind: "Logic", outputLabels: ["True", "False"], templateId: "logic-if", tone: "violet", typeLabel: "Branch" });
    expect(JSON.parse(packedYes.configJson)._quelvarUi.connectionMeta).toEqual({});
    // Normalised on the way: the If / Else got its default rule.
    expect(JSON.parse(packedBranch.configJson).conditionRulesJson).toBe('[{"field":"http-status","operator":"is","value":"200"}]');
  });

  it("packs the display data into the description, leaving out empty lists", () => {
    const packed = toServer(flowOf({ description: "Nightly", tags: [], status: "paused", triggerLabel: "Schedule" }), org, ws);
    expect(packed.description.startsWith(descriptionPrefix)).toBe(true);
    const body = JSON.parse(packed.description.slice(descriptionPrefix.length));
    expect(body.description).toBe("Nightly");
    expect(Object.keys(body.ui).sort()).toEqual(["healthLabel", "lastRunLabel", "ownerInitials", "publishedLabel", "stats", "status", "triggerLabel"]);
    expect(body.ui).toMatchObject({ status: "paused", triggerLabel: "Schedule", stats: { avgDuration: "-", errors: "0", runs: "0", successRate: "-" } });
  });
});

describe("fromServer", () => {
  it.each([
    ["its packed template id", packedNode("n", { templateId: "logic-switch" }, { name: "Route" }), "logic-switch"],
    ["an unknown template id, then its name (any case)", packedNode("n", { templateId: "gone-item" }, { name: "send email" }), "notify-email"],
    ["its type label when the name matches nothing", packedNode("n", { typeLabel: "branch" }, { name: "Is it up?" }), "logic-if"],
    ["its kind when nothing else matches", { id: "n", kind: "mongodb", name: "Orders store", configJson: "{}" }, "db-mongodb"],
    ["the kind of a request", { id: "n", kind: "graphql", name: "Query", configJson: "" }, "request-graphql"],
    ["a trigger", { id: "n", kind: "trigger", name: "Start", configJson: '{"triggerMode":"manual"}' }, "trigger-manual"],
  ])("finds the item by %s", (_how, node, templateId) => {
    expect(fromServer(serverFlow([node])).nodes[0].templateId).toBe(templateId);
  });

  it("keeps a node that matches no item, as a logic step badged with its kind", () => {
    const [node] = fromServer(serverFlow([{ id: "n", kind: "quantum", name: "Teleport", positionX: 5, positionY: 6 }])).nodes;
    expect(node).toMatchObject({ id: "n", templateId: "", category: "logic", typeLabel: "quantum", name: "Teleport", x: 5, y: 6, tone: "violet" });
  });

  it("takes packed display data over the item's, and unknown categories and tones take the item's", () => {
    const [node] = fromServer(serverFlow([packedNode("n", { templateId: "logic-if", displayKind: "Branching", typeLabel: "Gate", outputLabels: ["Yes", "No"], tone: "amber", category: "logic" })])).nodes;
    expect(node).toMatchObject({ kind: "Branching", typeLabel: "Gate", outputLabels: ["Yes", "No"], tone: "amber", category: "logic" });
    const [odd] = fromServer(serverFlow([packedNode("n", { templateId: "notify-email", tone: "purple", category: "mystery" })])).nodes;
    expect(odd).toMatchObject({ tone: "coral", category: "notification", kind: "Notifications" });
    expect(odd.outputLabels).toBeUndefined();
  });

  it("reads settings that are no object as none and keeps the rest without the display data", () => {
    const [a, b] = fromServer(serverFlow([
      { id: "a", kind: "rest", name: "A", configJson: "[1,2]" },
      { id: "b", kind: "rest", name: "B", configJson: JSON.stringify({ url: "https://x", _quelvarUi: "not an object" }) },
    ])).nodes;
    expect(a.configJson).toBeUndefined();
    expect(JSON.parse(b.configJson!)).toEqual({ url: "https://x" });
  });

  it("rebuilds ports and tones from the source node, reads old port names, drops edges missing an end and ignores meta of missing edges", () => {
    const flow = fromServer(serverFlow(
      [
        packedNode("if", { templateId: "logic-if", connectionMeta: { e1: { fromPort: "right", toPort: "top", tone: "coral" }, ghost: { fromPort: "output-1" } } }),
        packedNode("end", { templateId: "end-success", connectionMeta: { e2: { fromPort: "output-3" } } }),
      ],
      [
        { id: "e1", fromNodeId: "if", toNodeId: "end", label: "False" },
        { id: "", fromNodeId: "if", toNodeId: "end" },
        { id: "e3", fromNodeId: "if", toNodeId: "missing" },
        { id: "e4", fromNodeId: "", toNodeId: "end" },
      ],
    ));
    expect(flow.connections).toEqual([
      { id: "e1", from: "if", fromPort: "output-1", to: "end", toPort: "input", label: "False", tone: "coral" },
      { id: "edge:if:end", from: "if", fromPort: "output-0", to: "end", toPort: "input" },
    ]);
  });

  it.each([
    ["plain text", "Checks the shop", "Checks the shop"],
    ["an empty description", "", "User request flow."],
    ["an unreadable packed one", `${descriptionPrefix}{not json`, "User request flow."],
    ["a packed one that is no object", `${descriptionPrefix}[1]`, "User request flow."],
  ])("reads %s with default labels", (_what, description, expected) => {
    const flow = fromServer(serverFlow([], [], description));
    expect(flow).toMatchObject({ description: expected, status: "draft", lastRunLabel: "Never", publishedLabel: "Not published yet", triggerLabel: "No trigger", stats: { avgDuration: "-", errors: "0", runs: "0", successRate: "-" } });
  });

  it("reads unknown statuses as draft, keeps six tags, and says when it was saved", () => {
    const description = descriptionPrefix + JSON.stringify({ description: "d", ui: { status: "archived", tags: ["a", "b", "c", "d", "e", "f", "g"] } });
    const flow = fromServer(serverFlow([{ id: "s", kind: "trigger", name: "Every hour" }], [], description));
    expect(flow.status).toBe("draft");
    expect(flow.tags).toEqual(["a", "b", "c", "d", "e", "f"]);
    expect(flow.triggerLabel).toBe("Every hour");
    expect(flow.updatedLabel).toBe(`Saved ${new Date("2025-03-04T05:06:07Z").toLocaleString()}`);
  });

  it("guesses tags from the description's kind words, then the steps' kinds, without trigger and end", () => {
    const flow = fromServer(serverFlow(
      [
        { id: "t", kind: "trigger", name: "Start" },
        { id: "r", kind: "rest", name: "Call" },
        { id: "q", kind: "graphql", name: "Ask" },
        { id: "r2", kind: "rest", name: "Again" },
        { id: "x", kind: "end", name: "Done" },
      ],
      [],
      "Polls Kafka, then REST/sql.",
    ));
    expect(flow.tags).toEqual(["kafka", "rest", "sql", "graphql"]);
    expect(guessTags("", ["ai", "code", "sql", "s3", "sftp", "redis", "mongodb", "condition"])).toEqual(["ai", "code", "sql", "s3", "sftp", "redis"]);
  });
});
