// D2: nodes as shapes inside group containers, edges by their nodes' paths, async calls dashed.
import type { MapNode, NodeType, ServiceMap } from "../model";
import { groupMembers, identifierForm, nodeText, protocolLabel, quoteText, ungroupedNodes } from "../naming";

const shapes: Readonly<Record<Exclude<NodeType, "service">, string>> = {
  client: "person",
  database: "cylinder",
  queue: "queue",
  cache: "stored_data",
  storage: "stored_data",
  external: "cloud",
};

function nodeLines(node: MapNode, indent: string): string[] {
  const head = `${indent}${identifierForm(node.id)}: ${quoteText(nodeText(node))}`;
  if (node.type === "service") return [head];
  const lines = [`${head} {`, `${indent}  shape: ${shapes[node.type]}`];
  if (node.type === "external") lines.push(`${indent}  style.stroke-dash: 3`);
  lines.push(`${indent}}`);
  return lines;
}

export function exportD2(map: ServiceMap): string {
  const lines = ["direction: right", ""];
  const paths = new Map<string, string>();
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    const groupId = identifierForm(`group_${group.id}`);
    lines.push(`${groupId}: ${quoteText(group.label)} {`);
    for (const node of nodes) {
      lines.push(...nodeLines(node, "  "));
      paths.set(node.id, `${groupId}.${identifierForm(node.id)}`);
    }
    lines.push("}");
  }
  for (const node of ungroupedNodes(map)) lines.push(...nodeLines(node, ""));
  lines.push("");
  const path = (id: string) => paths.get(id) ?? identifierForm(id);
  for (const edge of map.edges) {
    const label = protocolLabel(edge);
    const line = `${path(edge.from)} -> ${path(edge.to)}${label === "" ? "" : `: ${quoteText(label)}`}`;
    if (edge.async === true) lines.push(`${line} {`, "  style.stroke-dash: 3", "}");
    else lines.push(line);
  }
  return `${lines.join("\n")}\n`;
}
