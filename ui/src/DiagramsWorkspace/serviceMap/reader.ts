// The normaliser behind every stored, imported or generated map: any JSON value to one clean map,
// with one warning per dropped or changed item. The input is never changed.
import { readCloudRef } from "./catalogue";
import { arrangeServiceMap } from "./layout";
import {
  defaultMapName,
  defaultNodeHeight,
  defaultNodeWidth,
  isNodeType,
  isProtocol,
  linkTextKeys,
  minNodeHeight,
  minNodeWidth,
  ServiceMapError,
  type MapEdge,
  type MapGroup,
  type MapLinks,
  type MapNode,
  type ServiceMap,
} from "./model";
import { readText } from "./strings";

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const nonEmptyText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

/** How a stray value shows in a warning. */
function shown(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value) ?? String(value);
}

export function readLinks(value: unknown): MapLinks | undefined {
  if (!isObject(value)) return undefined;
  const links: MapLinks = {};
  for (const key of linkTextKeys) {
    const text = nonEmptyText(value[key]);
    if (text !== undefined) links[key] = text;
  }
  if (Array.isArray(value.requestIds)) {
    const ids = value.requestIds.filter((id): id is string => typeof id === "string" && id !== "");
    if (ids.length > 0) links.requestIds = ids;
  }
  return Object.keys(links).length > 0 ? links : undefined;
}

function readTags(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const tags = value.filter((tag): tag is string => typeof tag === "string" && tag !== "");
  return tags.length > 0 ? tags : undefined;
}

function readNodes(entries: readonly unknown[], warnings: string[]): { nodes: MapNode[]; unplaced: boolean } {
  const nodes: MapNode[] = [];
  const taken = new Set<string>();
  let unplaced = false;
  entries.forEach((entry, index) => {
    const id = isObject(entry) && typeof entry.id === "string" ? entry.id.trim() : "";
    if (!isObject(entry) || id === "") {
      warnings.push(readText.nodeWithoutId(index + 1));
      return;
    }
    if (taken.has(id)) {
      warnings.push(readText.nodeIdTaken(id));
      return;
    }
    taken.add(id);
    if (entry.type !== undefined && entry.type !== null && !isNodeType(entry.type)) {
      warnings.push(readText.unknownType(id, shown(entry.type)));
    }
    if (!isFiniteNumber(entry.x) || !isFiniteNumber(entry.y)) unplaced = true;
    const node: MapNode = {
      id,
      type: isNodeType(entry.type) ? entry.type : "service",
      label: nonEmptyText(entry.label) ?? id,
      x: isFiniteNumber(entry.x) ? entry.x : 0,
      y: isFiniteNumber(entry.y) ? entry.y : 0,
      width: isFiniteNumber(entry.width) && entry.width >= minNodeWidth ? entry.width : defaultNodeWidth,
      height: isFiniteNumber(entry.height) && entry.height >= minNodeHeight ? entry.height : defaultNodeHeight,
    };
    const description = nonEmptyText(entry.description);
    if (description !== undefined) node.description = description;
    const links = readLinks(entry.links);
    if (links !== undefined) node.links = links;
    const tags = readTags(entry.tags);
    if (tags !== undefined) node.tags = tags;
    const cloud = readCloudRef(entry.cloud);
    if (cloud !== undefined) node.cloud = cloud;
    nodes.push(node);
  });
  return { nodes, unplaced };
}

function readEdges(entries: readonly unknown[], nodeIds: ReadonlySet<string>, warnings: string[]): MapEdge[] {
  const edges: MapEdge[] = [];
  const taken = new Set<string>();
  entries.forEach((entry, index) => {
    const from = isObject(entry) && typeof entry.from === "string" ? entry.from.trim() : "";
    const to = isObject(entry) && typeof entry.to === "string" ? entry.to.trim() : "";
    if (!isObject(entry) || !nodeIds.has(from) || !nodeIds.has(to)) {
      warnings.push(readText.edgeNotJoining(index + 1));
      return;
    }
    let id = typeof entry.id === "string" && entry.id.trim() !== "" ? entry.id.trim() : `${from}->${to}`;
    while (taken.has(id)) id += "'";
    taken.add(id);
    if (entry.protocol !== undefined && entry.protocol !== null && !isProtocol(entry.protocol)) {
      warnings.push(readText.unknownProtocol(id, shown(entry.protocol)));
    }
    const edge: MapEdge = { id, from, to, protocol: isProtocol(entry.protocol) ? entry.protocol : "other" };
    const label = nonEmptyText(entry.label);
    if (label !== undefined) edge.label = label;
    if (entry.async === true) edge.async = true;
    const links = readLinks(entry.links);
    if (links !== undefined) edge.links = links;
    edges.push(edge);
  });
  return edges;
}

function readGroups(entries: readonly unknown[], nodeIds: ReadonlySet<string>, warnings: string[]): MapGroup[] {
  const groups: MapGroup[] = [];
  const taken = new Set<string>();
  entries.forEach((entry, index) => {
    const id = isObject(entry) && typeof entry.id === "string" ? entry.id.trim() : "";
    if (!isObject(entry) || id === "" || taken.has(id)) {
      warnings.push(readText.groupWithoutId(index + 1));
      return;
    }
    taken.add(id);
    const label = nonEmptyText(entry.label) ?? id;
    const members: string[] = [];
    for (const member of Array.isArray(entry.nodeIds) ? entry.nodeIds : []) {
      if (typeof member === "string" && nodeIds.has(member)) members.push(member);
      else warnings.push(readText.groupMissingNode(label, shown(member)));
    }
    groups.push({ id, label, nodeIds: members });
  });
  return groups;
}

export interface ReadResult {
  map: ServiceMap;
  warnings: string[];
}

/** A map from JSON text or an already parsed value; fails with a ServiceMapError. */
export function readServiceMap(textOrValue: unknown): ReadResult {
  let value = textOrValue;
  if (typeof textOrValue === "string") {
    try {
      value = JSON.parse(textOrValue);
    } catch {
      throw new ServiceMapError(readText.notJson);
    }
  }
  if (!isObject(value)) throw new ServiceMapError(readText.notObject);
  if (!Array.isArray(value.nodes)) throw new ServiceMapError(readText.noNodes);
  const warnings: string[] = [];
  const { nodes, unplaced } = readNodes(value.nodes, warnings);
  const nodeIds = new Set(nodes.map((node) => node.id));
  const edges = readEdges(Array.isArray(value.edges) ? value.edges : [], nodeIds, warnings);
  const groups = readGroups(Array.isArray(value.groups) ? value.groups : [], nodeIds, warnings);
  const map: ServiceMap = { version: 1, name: nonEmptyText(value.name) ?? defaultMapName, nodes, edges, groups };
  const description = nonEmptyText(value.description);
  if (description !== undefined) map.description = description;
  return { map: unplaced ? arrangeServiceMap(map) : map, warnings };
}
