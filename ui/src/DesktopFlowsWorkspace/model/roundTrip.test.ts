// A flow through the real stand-in over the page's Connect transport: packed, saved, listed and
// read back, it keeps every node, connection port and tone, group, tag and label.
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import { createServerTransport } from "../../server/transport";
import { quelvarClient, setClientTransport } from "../../server/clients";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../../test/standin";
import { newNode, normaliseSettings } from "./factory";
import { readFlow, type Flow, type FlowNode } from "./records";
import { descriptionPrefix, fromServer, toServer } from "./serverForm";

let standin: StandinChild;
const org = "org-demo";

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
});
afterEach(() => setClientTransport(undefined));

const at = (templateId: string, x: number, y: number): FlowNode => normaliseSettings(newNode(templateId, { x, y })!);

function fixture(): Flow {
  const start = at("trigger-manual", 80, 200);
  const call = { ...at("request-http", 360, 200), name: "Fetch orders", configJson: JSON.stringify({ requestSource: "inline", method: "GET", url: "{{base}}/orders", failOnErrorStatus: "true" }) };
  const branch = at("logic-if", 640, 200);
  const done = at("end-success", 920, 100);
  const alert = { ...at("notify-chat", 920, 320), description: "Tell the team" };
  return {
    ...readFlow({ id: "flow:local-1", name: "Order check" })!,
    description: "Checks the orders every night.",
    nodes: [start, call, branch, done, alert],
    connections: [
      { id: "edge:a", from: start.id, fromPort: "output-0", to: call.id, toPort: "input", label: "Go" },
      { id: "edge:b", from: call.id, fromPort: "output-0", to: branch.id, toPort: "input" },
      { id: "edge:c", from: branch.id, fromPort: "output-0", to: done.id, toPort: "input", label: "True", tone: "teal" },
      { id: "edge:d", from: branch.id, fromPort: "output-1", to: alert.id, toPort: "input", label: "False", tone: "coral" },
    ],
    groups: [{ id: "group:g1", label: "Outcome", tone: "amber", x: 880, y: 60, width: 300, height: 420, pinnedNodeIds: [done.id, alert.id] }],
    status: "published",
    tags: ["orders", "nightly"],
    stats: { avgDuration: "1.2 s", errors: "1", runs: "12", successRate: "91.7%" },
    healthLabel: "Run completed",
    lastRunLabel: "just now",
    publishedLabel: "Published",
    triggerLabel: "Manual run",
    ownerInitials: "DU",
    updatedLabel: "",
  };
}

it("survives toServer, SaveFlow, ListFlows and fromServer unchanged but for its id and updated label", async () => {
  const local = fixture();
  const { flow: answer } = await quelvarClient().saveFlow({ organizationId: org, workspaceId: seededWorkspaceId, flow: toServer(local, org, seededWorkspaceId) });
  const { flows } = await quelvarClient().listFlows({ organizationId: org, workspaceId: seededWorkspaceId });
  expect(flows.map((f) => f.id)).toEqual([answer!.id]);
  const back = fromServer(flows[0]);
  expect(back.id).toBe(answer!.id);
  expect(back.updatedLabel).toMatch(/^Saved \S/);
  const { touchedAt, ...read } = back;
  expect(touchedAt).toBe(answer!.updatedAt);
  expect({ ...read, id: local.id, updatedLabel: local.updatedLabel }).toEqual(local);

  const [save] = (await standin.calls()).filter((c) => c.path.endsWith("/SaveFlow"));
  const sent = (save.request as { flow: { id?: string; description: string; nodes: Array<{ id: string; configJson: string }> } }).flow;
  expect(sent.id ?? "").toBe("");
  expect(sent.description.startsWith(descriptionPrefix)).toBe(true);
  const branch = sent.nodes.find((n) => n.id === local.nodes[2].id)!;
  expect(JSON.parse(branch.configJson)._quelvarUi.connectionMeta["edge:d"]).toEqual({ fromPort: "output-1", toPort: "input", tone: "coral" });
});

it("saves a flow that has a server id under that id", async () => {
  const { flow: first } = await quelvarClient().saveFlow({ organizationId: org, workspaceId: seededWorkspaceId, flow: toServer(fixture(), org, seededWorkspaceId) });
  const renamed = { ...fromServer(first!), name: "Order check v2" };
  const { flow: second } = await quelvarClient().saveFlow({ organizationId: org, workspaceId: seededWorkspaceId, flow: toServer(renamed, org, seededWorkspaceId) });
  expect(second!.id).toBe(first!.id);
  const { flows } = await quelvarClient().listFlows({ organizationId: org, workspaceId: seededWorkspaceId });
  expect(flows.map((f) => f.name)).toEqual(["Order check v2"]);
});
