// The kinds table as offered (order, labels, drawing, groups, AI words, engine lines), and every
// PlantUML starter as Debian's PlantUML reads it.
import { spawnSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { diagramKinds, engineLine, isTextKind, kindInfo } from "./kinds";

const slow = { timeout: 120_000 };

describe("the kinds", () => {
  it("are the forty kinds in order, with labels and how each is drawn", () => {
    expect(diagramKinds.map((k) => [k.kind, k.label, k.render])).toEqual([
      ["flowchart", "Flowchart", "mermaid"],
      ["service_map", "Service map", "canvas"],
      ["whiteboard", "Whiteboard", "excalidraw"],
      ["uml_class", "UML class", "plantuml"],
      ["uml_object", "UML object", "plantuml"],
      ["uml_component", "UML component", "plantuml"],
      ["uml_deployment", "UML deployment", "plantuml"],
      ["uml_package", "UML package", "plantuml"],
      ["uml_composite", "UML composite structure", "plantuml"],
      ["uml_profile", "UML profile", "plantuml"],
      ["uml_usecase", "UML use case", "plantuml"],
      ["uml_activity", "UML activity", "plantuml"],
      ["uml_state", "UML state machine", "plantuml"],
      ["uml_sequence", "UML sequence", "plantuml"],
      ["uml_communication", "UML communication", "plantuml"],
      ["uml_timing", "UML timing", "plantuml"],
      ["uml_interaction", "UML interaction overview", "plantuml"],
      ["sequence", "Sequence", "mermaid"],
      ["class", "Class UML", "mermaid"],
      ["state", "State", "mermaid"],
      ["er", "ERD", "mermaid"],
      ["c4", "C4", "mermaid"],
      ["gantt", "Gantt", "mermaid"],
      ["journey", "Journey", "mermaid"],
      ["pie", "Pie", "mermaid"],
      ["mindmap", "Mindmap", "mermaid"],
      ["timeline", "Timeline", "mermaid"],
      ["gitgraph", "GitGraph", "mermaid"],
      ["quadrant", "Quadrant", "mermaid"],
      ["requirement", "Requirement", "mermaid"],
      ["architecture", "Architecture", "mermaid"],
      ["block", "Block", "mermaid"],
      ["kanban", "Kanban", "mermaid"],
      ["sankey", "Sankey", "mermaid"],
      ["xychart", "XY Chart", "mermaid"],
      ["packet", "Packet", "mermaid"],
      ["plantuml", "PlantUML", "plantuml"],
      ["graphviz", "Graphviz DOT", "source"],
      ["dbml", "DBML", "source"],
      ["protobuf", "Protobuf", "source"],
    ]);
  });

  it("group the UML kinds and give each its AI word; the rest have neither", () => {
    const uml = diagramKinds.filter((k) => k.kind.startsWith("uml_"));
    expect(uml.map((k) => [k.group, k.aiKind])).toEqual([
      ...["class", "object", "component", "deployment", "package", "composite", "profile"].map((w) => ["Structure", w]),
      ...["usecase", "activity", "state", "sequence", "communication", "timing", "interaction"].map((w) => ["Behavior", w]),
    ]);
    expect(diagramKinds.filter((k) => !k.kind.startsWith("uml_") && (k.group || k.aiKind))).toEqual([]);
  });

  it("each have a description; only the whiteboard and the service map start empty", () => {
    expect(diagramKinds.filter((k) => k.description.trim() === "")).toEqual([]);
    expect(diagramKinds.filter((k) => k.starter === "").map((k) => k.kind)).toEqual(["service_map", "whiteboard"]);
    expect(kindInfo("flowchart").starter).toMatch(/^flowchart LR\n/);
    expect(kindInfo("flowchart").starter).toContain("Status below 300?");
  });

  it.each([
    ["whiteboard", "Free drawing · icons"],
    ["service_map", "Quelvar canvas"],
    ["uml_timing", "UML · PlantUML"],
    ["plantuml", "UML · PlantUML"],
    ["pie", "Mermaid"],
    ["graphviz", "Graphviz DOT source"],
    ["dbml", "DBML source"],
  ])("%s has the engine line %s", (kind, line) => {
    expect(engineLine(kindInfo(kind))).toBe(line);
  });

  it("read an unknown kind as a flowchart; text kinds are those drawn from or shown as source", () => {
    expect(kindInfo("nonsense").kind).toBe("flowchart");
    expect(diagramKinds.filter((k) => !isTextKind(k)).map((k) => k.kind)).toEqual(["service_map", "whiteboard"]);
  });
});

describe("the PlantUML starters", () => {
  const starters = diagramKinds.filter((k) => k.render === "plantuml");

  it("are fifteen", () => {
    expect(starters).toHaveLength(15);
  });

  it.each(starters.map((k) => [k.kind, k.starter]))("%s passes plantuml -syntax without an error", slow, (_kind, starter) => {
    const run = spawnSync("plantuml", ["-syntax"], { input: starter, encoding: "utf8" });
    const [verdict, , extra] = run.stdout.split("\n");
    expect(run.status).toBe(0);
    expect(verdict).not.toBe("ERROR");
    expect(verdict).toMatch(/^[A-Z]+$/);
    // PlantUML names a half-read description on a further line.
    expect(extra ?? "").toBe("");
  });
});
