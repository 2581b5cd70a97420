// Problems a map can have while it is edited (the reader drops most of them from files): repeated
// ids, blank labels and references to nodes that are gone, one sentence each.
import type { ServiceMap } from "./model";
import { checkText } from "./strings";

export function checkServiceMap(map: ServiceMap): string[] {
  const warnings: string[] = [];
  const seen = new Set<string>();
  for (const node of map.nodes) {
    if (seen.has(node.id)) warnings.push(checkText.duplicateNode(node.id));
    seen.add(node.id);
  }
  for (const node of map.nodes) if (node.label.trim() === "") warnings.push(checkText.noLabel(node.id));
  for (const edge of map.edges) if (!seen.has(edge.from)) warnings.push(checkText.missingSource(edge.id, edge.from));
  for (const edge of map.edges) if (!seen.has(edge.to)) warnings.push(checkText.missingTarget(edge.id, edge.to));
  for (const group of map.groups) {
    for (const id of group.nodeIds) if (!seen.has(id)) warnings.push(checkText.groupMissingNode(group.label, id));
  }
  return warnings;
}
