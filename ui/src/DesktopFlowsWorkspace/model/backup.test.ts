// The flows backup file: its refusals, the four shapes an upload may have, fresh ids, unique
// names, the imported status and tags, and a warning for each dropped connection.
import { describe, expect, it } from "vitest";
import { newNode } from "./factory";
import { parseBackup, writeBackup } from "./backup";
import { readFlow, type Flow } from "./records";

const uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

function flow(name: string, change: Partial<Flow> = {}): Flow {
  const a = newNode("trigger-manual", { x: 80, y: 200 })!;
  const b = newNode("request-http", { x: 360, y: 200 })!;
  return {
    ...readFlow({ id: "flow:old", name, nodes: [a, b] })!,
    connections: [{ id: "edge:old", from: a.id, fromPort: "output-0", to: b.id, toPort: "input", label: "go" }],
    groups: [{ id: "group:old", label: "Calls", tone: "blue", x: 300, y: 150, width: 560, height: 260, pinnedNodeIds: [b.id, "node:gone"] }],
    ...change,
  };
}

describe("parseBackup refuses", () => {
  it.each([
    ["text that is no JSON", "{flows:", "No valid Quelvar flow was found in this file."],
    ["a list without a flow", '[1, "two", {"name": "no nodes"}]', "No valid Quelvar flow was found in this file."],
    ["an empty backup", '{"kind":"quelvar.flow-backup","version":1,"flows":[]}', "No valid Quelvar flow was found in this file."],
    ["a newer backup", '{"kind":"quelvar.flow-backup","version":2,"flows":[]}', "This backup was made by a newer Quelvar (format 2). Update the app, then import it again."],
    ["a collection export", '{"kind":"quelvar.collection-export"}', "This is a collection export file, not a flows backup."],
    ["another product file", '{"kind":"quelvar.service-map-layout","flows":[]}', "This is a service map layout file, not a flows backup."],
    ["a template file", '{"format":"quelvar-flow-template"}', "This is a flow template file, not a flows backup. Template files cannot be uploaded yet: start the flow from Flows → Templates."],
    ["a bare number", "42", "No valid Quelvar flow was found in this file."],
  ])("%s", (_what, text, error) => {
    expect(parseBackup(text, [])).toEqual({ ok: false, error });
  });
});

describe("parseBackup accepts", () => {
  const one = flow("Daily");
  it.each([
    ["the app's backup", writeBackup([one], one.id)],
    ["a plain list", JSON.stringify([one])],
    ["an object with flows", JSON.stringify({ flows: [one] })],
    ["an object with one flow", JSON.stringify({ flow: one })],
    ["a single flow object", JSON.stringify(one)],
  ])("%s", (_what, text) => {
    const read = parseBackup(text, []);
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    expect(read.flows.map((f) => f.name)).toEqual(["Daily"]);
    expect(read.warnings).toEqual([]);
  });

  it("gives new ids everywhere, keeps the links between them and drops pins of missing steps", () => {
    const read = parseBackup(writeBackup([flow("Daily")], null), []);
    if (!read.ok) throw new Error(read.error);
    const [imported] = read.flows;
    const [a, b] = imported.nodes;
    expect(imported.id).toMatch(new RegExp(`^flow:import:${uuid}$`));
    expect(a.id).toMatch(new RegExp(`^node:trigger-manual:${uuid}$`));
    expect(b.id).toMatch(new RegExp(`^node:request-http:${uuid}$`));
    expect(imported.connections).toEqual([{ id: expect.stringMatching(new RegExp(`^edge:import:${uuid}$`)), from: a.id, fromPort: "output-0", to: b.id, toPort: "input", label: "go" }]);
    expect(imported.groups).toEqual([expect.objectContaining({ label: "Calls", id: expect.stringMatching(new RegExp(`^group:${uuid}$`)), pinnedNodeIds: [b.id] })]);
  });

  it("names two flows after an existing one with 2 and 3, as untagged drafts tagged imported", () => {
    const text = JSON.stringify([flow("Daily", { status: "published", publishedLabel: "Published" }), flow("Daily")]);
    const read = parseBackup(text, ["Daily", "Weekly"]);
    if (!read.ok) throw new Error(read.error);
    expect(read.flows.map((f) => [f.name, f.status, f.tags, f.publishedLabel])).toEqual([
      ["Daily 2", "draft", ["imported"], "Not published yet"],
      ["Daily 3", "draft", ["imported"], "Not published yet"],
    ]);
    expect(read.flows.every((f) => f.id.startsWith("flow:import:"))).toBe(true);
  });

  it("keeps tags a flow had, names a nameless one Imported Flow, and warns for each connection to a missing step", () => {
    const broken = flow("Broken", { tags: ["nightly"] });
    broken.connections.push({ id: "x", from: broken.nodes[0].id, fromPort: "output-0", to: "node:gone", toPort: "input" });
    broken.connections.push({ id: "y", from: "node:gone", fromPort: "output-0", to: broken.nodes[1].id, toPort: "input" });
    const nameless = { ...flow(""), name: "" };
    const read = parseBackup(JSON.stringify({ flows: [broken, nameless] }), []);
    if (!read.ok) throw new Error(read.error);
    expect(read.flows.map((f) => [f.name, f.tags, f.connections.length])).toEqual([["Broken", ["nightly"], 1], ["Imported Flow", ["imported"], 1]]);
    expect(read.warnings).toEqual(["“Broken”: a connection to a missing step was dropped.", "“Broken”: a connection to a missing step was dropped."]);
  });

  it("reads stored values with their defaults and never throws on odd ones", () => {
    const odd = { name: "Odd", status: "archived", nodes: [{ templateId: "logic-if", x: "far", y: 33.7, tone: "pink", category: "magic" }, "junk"], connections: "none", groups: [{ width: 10, height: 10 }], stats: { runs: 3 } };
    const read = parseBackup(JSON.stringify(odd), []);
    if (!read.ok) throw new Error(read.error);
    const [f] = read.flows;
    expect(f.nodes).toHaveLength(1);
    expect(f.nodes[0]).toMatchObject({ x: 120, y: 34, tone: "violet", category: "logic", name: "If / Else", outputLabels: ["True", "False"] });
    expect(f.groups[0]).toMatchObject({ label: "Group", tone: "blue", width: 260, height: 132, pinnedNodeIds: [] });
    expect(f.stats).toEqual({ avgDuration: "-", errors: "0", runs: "0", successRate: "-" });
    expect(f.description).toBe("User request flow.");
  });
});

describe("writeBackup", () => {
  it("writes the backup record with the time and the open flow", () => {
    const written = JSON.parse(writeBackup([flow("A")], "flow:old", new Date("2025-01-02T03:04:05.000Z")));
    expect(Object.keys(written)).toEqual(["activeFlowId", "exportedAt", "flows", "kind", "version"]);
    expect(written).toMatchObject({ activeFlowId: "flow:old", exportedAt: "2025-01-02T03:04:05.000Z", kind: "quelvar.flow-backup", version: 1 });
    expect(written.flows[0].name).toBe("A");
  });
});
