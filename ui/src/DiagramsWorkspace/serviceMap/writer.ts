// The map's own JSON file: two-space indentation, keys in the model's order, optional keys only when
// present, one final line break. What the reader reads back unchanged.
import { linkTextKeys, type MapEdge, type MapGroup, type MapLinks, type MapNode, type ServiceMap } from "./model";

type Ordered = Record<string, unknown>;

function linksOut(links: MapLinks): Ordered {
  const out: Ordered = {};
  for (const key of linkTextKeys) if (links[key] !== undefined) out[key] = links[key];
  if (links.requestIds !== undefined) out.requestIds = links.requestIds;
  return out;
}

function nodeOut(node: MapNode): Ordered {
  const out: Ordered = {
    id: node.id,
    type: node.type,
    label: node.label,
    x: node.x,
    y: node.y,
    width: node.width,
    height: node.height,
  };
  if (node.description !== undefined) out.description = node.description;
  if (node.links !== undefined) out.links = linksOut(node.links);
  if (node.tags !== undefined) out.tags = node.tags;
  if (node.cloud !== undefined) out.cloud = { provider: node.cloud.provider, service: node.cloud.service };
  return out;
}

function edgeOut(edge: MapEdge): Ordered {
  const out: Ordered = { id: edge.id, from: edge.from, to: edge.to, protocol: edge.protocol };
  if (edge.label !== undefined) out.label = edge.label;
  if (edge.async === true) out.async = true;
  if (edge.links !== undefined) out.links = linksOut(edge.links);
  return out;
}

function groupOut(group: MapGroup): Ordered {
  return { id: group.id, label: group.label, nodeIds: group.nodeIds };
}

export function writeServiceMap(map: ServiceMap): string {
  const out: Ordered = { version: 1, name: map.name };
  if (map.description !== undefined) out.description = map.description;
  out.nodes = map.nodes.map(nodeOut);
  out.edges = map.edges.map(edgeOut);
  out.groups = map.groups.map(groupOut);
  return `${JSON.stringify(out, null, 2)}\n`;
}
