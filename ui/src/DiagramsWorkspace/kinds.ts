// The diagram kinds in the order the workspace offers them: label, how each is drawn, the UML
// group, a one-line description, the AI's kind word of the UML kinds and the starter source.
import { starterSources } from "./starters";
import { engineTexts } from "./strings";

/** mermaid and plantuml: drawn from source; source: shown as text; canvas: the service map editor; excalidraw: the whiteboard. */
export type RenderKind = "mermaid" | "plantuml" | "source" | "canvas" | "excalidraw";
export type UmlGroup = "Structure" | "Behavior";

export interface DiagramKindInfo {
  kind: string;
  label: string;
  render: RenderKind;
  group?: UmlGroup;
  description: string;
  /** The word the AI gets for a UML kind. */
  aiKind?: string;
  starter: string;
}

type Row = [kind: string, label: string, render: RenderKind, description: string, group?: UmlGroup, aiKind?: string];

const rows: Row[] = [
  ["flowchart", "Flowchart", "mermaid", "Steps and decisions of a process or a request"],
  ["service_map", "Service map", "canvas", "Services, data stores and the calls between them"],
  ["whiteboard", "Whiteboard", "excalidraw", "Free drawing with shapes, arrows, text and icons"],
  ["uml_class", "UML class", "plantuml", "Classes, interfaces and their relations", "Structure", "class"],
  ["uml_object", "UML object", "plantuml", "Objects and their links at one moment", "Structure", "object"],
  ["uml_component", "UML component", "plantuml", "Components and the interfaces between them", "Structure", "component"],
  ["uml_deployment", "UML deployment", "plantuml", "Nodes, artifacts and where the software runs", "Structure", "deployment"],
  ["uml_package", "UML package", "plantuml", "Packages and the dependencies between them", "Structure", "package"],
  ["uml_composite", "UML composite structure", "plantuml", "The inner parts of a component and how they connect", "Structure", "composite"],
  ["uml_profile", "UML profile", "plantuml", "Stereotypes that extend the UML", "Structure", "profile"],
  ["uml_usecase", "UML use case", "plantuml", "Actors and what they do with the system", "Behavior", "usecase"],
  ["uml_activity", "UML activity", "plantuml", "The flow of actions and decisions", "Behavior", "activity"],
  ["uml_state", "UML state machine", "plantuml", "States and the transitions between them", "Behavior", "state"],
  ["uml_sequence", "UML sequence", "plantuml", "Messages between participants over time", "Behavior", "sequence"],
  ["uml_communication", "UML communication", "plantuml", "Objects and the numbered messages between them", "Behavior", "communication"],
  ["uml_timing", "UML timing", "plantuml", "How participants change state over time", "Behavior", "timing"],
  ["uml_interaction", "UML interaction overview", "plantuml", "The order in which interactions happen", "Behavior", "interaction"],
  ["sequence", "Sequence", "mermaid", "Calls between participants over time"],
  ["class", "Class UML", "mermaid", "Classes and their relations, drawn with Mermaid"],
  ["state", "State", "mermaid", "States and transitions, drawn with Mermaid"],
  ["er", "ERD", "mermaid", "Entities, their attributes and relationships"],
  ["c4", "C4", "mermaid", "A system in its context: people and other systems"],
  ["gantt", "Gantt", "mermaid", "Tasks and their dates on a timeline"],
  ["journey", "Journey", "mermaid", "A user's steps and how each one feels"],
  ["pie", "Pie", "mermaid", "Shares of a whole"],
  ["mindmap", "Mindmap", "mermaid", "Ideas branching out from one topic"],
  ["timeline", "Timeline", "mermaid", "Events in the order they happened"],
  ["gitgraph", "GitGraph", "mermaid", "Branches, commits and merges"],
  ["quadrant", "Quadrant", "mermaid", "Items placed on two axes"],
  ["requirement", "Requirement", "mermaid", "Requirements and what satisfies them"],
  ["architecture", "Architecture", "mermaid", "Services and resources in their groups"],
  ["block", "Block", "mermaid", "Blocks laid out in columns"],
  ["kanban", "Kanban", "mermaid", "Work items in their columns"],
  ["sankey", "Sankey", "mermaid", "Flows between stages and their amounts"],
  ["xychart", "XY Chart", "mermaid", "Bars and lines over an axis"],
  ["packet", "Packet", "mermaid", "The fields of a network packet"],
  ["plantuml", "PlantUML", "plantuml", "Any diagram in PlantUML source"],
  ["graphviz", "Graphviz DOT", "source", "A graph in the DOT language"],
  ["dbml", "DBML", "source", "Database tables and their references"],
  ["protobuf", "Protobuf", "source", "Messages and services of a protocol"],
];

export const diagramKinds: readonly DiagramKindInfo[] = rows.map(([kind, label, render, description, group, aiKind]) => ({
  kind,
  label,
  render,
  description,
  ...(group ? { group } : {}),
  ...(aiKind ? { aiKind } : {}),
  starter: starterSources[kind] ?? "",
}));

const byKind = new Map(diagramKinds.map((info) => [info.kind, info]));

export const defaultKind = "flowchart";

export function isDiagramKind(value: unknown): value is string {
  return typeof value === "string" && byKind.has(value);
}

/** The kind's row; any other value is read as a flowchart. */
export function kindInfo(kind: string): DiagramKindInfo {
  return byKind.get(kind) ?? byKind.get(defaultKind)!;
}

/** The line under a kind that says what draws it. */
export function engineLine(info: DiagramKindInfo): string {
  return info.render === "source" ? engineTexts.source(info.label) : engineTexts[info.render];
}

/** Kinds whose content is source text in the text editor (whiteboards and maps have their own editors). */
export function isTextKind(info: DiagramKindInfo): boolean {
  return info.render === "mermaid" || info.render === "plantuml" || info.render === "source";
}
