// Graphviz DOT: a left-to-right digraph, groups as dashed clusters, one shape per node type.
import type { MapNode, NodeType, ServiceMap } from "../model";
import { groupMembers, identifierForm, nodeText, protocolLabel, quoteText, ungroupedNodes } from "../naming";

const shapes: Readonly<Record<NodeType, string>> = {
  client: 'shape=box, style="rounded,filled", fillcolor="#e7f5ff"',
  service: 'shape=box, style="rounded,filled", fillcolor="#ebfbee"',
  database: 'shape=cylinder, style="filled", fillcolor="#fff4e6"',
  queue: 'shape=box3d, style="filled", fillcolor="#f3f0ff"',
  cache: 'shape=ellipse, style="filled", fillcolor="#fff9db"',
  storage: 'shape=folder, style="filled", fillcolor="#f8f9fa"',
  external: 'shape=box, style="rounded,dashed"',
};

function nodeLine(node: MapNode): string {
  return `${identifierForm(node.id)} [label=${quoteText(nodeText(node))}, ${shapes[node.type]}];`;
}

export function exportDot(map: ServiceMap): string {
  const lines = [
    `digraph ${quoteText(map.name)} {`,
    "  rankdir=LR;",
    '  node [fontname="Helvetica", fontsize=12];',
    '  edge [fontname="Helvetica", fontsize=10];',
  ];
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    lines.push(`  subgraph ${identifierForm(`cluster_${group.id}`)} {`);
    lines.push(`    label=${quoteText(group.label)};`);
    lines.push('    style="rounded,dashed";');
    for (const node of nodes) lines.push(`    ${nodeLine(node)}`);
    lines.push("  }");
  }
  for (const node of ungroupedNodes(map)) lines.push(`  ${nodeLine(node)}`);
  for (const edge of map.edges) {
    const style = edge.async === true ? ", style=dashed" : "";
    lines.push(`  ${identifierForm(edge.from)} -> ${identifierForm(edge.to)} [label=${quoteText(protocolLabel(edge))}${style}];`);
  }
  lines.push("}");
  return `${lines.join("\n")}\n`;
}
