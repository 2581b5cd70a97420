// PlantUML: a left-to-right component diagram, groups as rectangles, one element keyword per type.
import { fullCloudName } from "../catalogue";
import type { MapNode, NodeType, ServiceMap } from "../model";
import { groupMembers, identifierForm, nodeText, protocolLabel, quoteText, ungroupedNodes } from "../naming";

const keywords: Readonly<Record<NodeType, string>> = {
  client: "actor",
  service: "component",
  database: "database",
  queue: "queue",
  cache: "collections",
  storage: "storage",
  external: "cloud",
};

function nodeLine(node: MapNode): string {
  const cloud = fullCloudName(node);
  return `${keywords[node.type]} ${quoteText(nodeText(node))} as ${identifierForm(node.id)}${cloud === "" ? "" : ` <<${cloud}>>`}`;
}

const oneLine = (text: string) => text.replace(/\r?\n/g, " ");

export function exportPlantUml(map: ServiceMap): string {
  const lines = ["@startuml", `title ${oneLine(map.name)}`, "left to right direction", "skinparam componentStyle rectangle"];
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    lines.push(`rectangle ${quoteText(group.label)} as ${identifierForm(`group_${group.id}`)} {`);
    for (const node of nodes) lines.push(`  ${nodeLine(node)}`);
    lines.push("}");
  }
  for (const node of ungroupedNodes(map)) lines.push(nodeLine(node));
  for (const edge of map.edges) {
    const label = protocolLabel(edge);
    const arrow = edge.async === true ? " ..> " : " --> ";
    lines.push(`${identifierForm(edge.from)}${arrow}${identifierForm(edge.to)}${label === "" ? "" : ` : ${oneLine(label)}`}`);
  }
  lines.push("@enduml");
  return `${lines.join("\n")}\n`;
}
