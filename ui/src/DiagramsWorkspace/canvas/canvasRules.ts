// The service map canvas's rules, apart from any view: the grid, where a new node goes, new
// connections, removing a node, zoom steps and framing the nodes.
import {
  catalogueEntry,
  cloudCatalogue,
  cloudProviderKeys,
  defaultNodeHeight,
  defaultNodeWidth,
  newNodeId,
  readCloudRef,
  type CatalogueEntry,
  type CloudProvider,
  type CloudRef,
  type MapEdge,
  type MapNode,
  type NodeType,
  type ServiceMap,
} from "../serviceMap";

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Bounds extends Point, Size {}

/** The pan (screen position of the map's origin) and the zoom. */
export interface View {
  x: number;
  y: number;
  zoom: number;
}

export const grid = 8;
export const minZoom = 0.25;
export const maxZoom = 2.5;
export const zoomFactor = 1.1;
const fitMargin = 40;
const fitMaxZoom = 1.5;
const placeColumns = 12;
const placeRows = 12;
const columnStep = 216;
const rowStep = 88;
const clearance = 24;

/** The nearest multiple of the grid (never -0). */
export function snap(value: number): number {
  return Math.round(value / grid) * grid + 0;
}

function overlaps(a: Bounds, b: Bounds): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/**
 * The first place from `wanted`, column by column (216 apart) and row by row (88 apart) within a
 * column, where a box of `size` keeps 24 from every node; `wanted` itself when all 144 are taken.
 */
export function freePlace(map: Pick<ServiceMap, "nodes">, wanted: Point, size: Size): Point {
  for (let column = 0; column < placeColumns; column += 1) {
    for (let row = 0; row < placeRows; row += 1) {
      const place = { x: wanted.x + column * columnStep, y: wanted.y + row * rowStep };
      const grown = { x: place.x - clearance, y: place.y - clearance, width: size.width + 2 * clearance, height: size.height + 2 * clearance };
      if (!map.nodes.some((node) => overlaps(grown, node))) return place;
    }
  }
  return { ...wanted };
}

export interface NodeSpec {
  type: NodeType;
  label: string;
  cloud?: CloudRef;
}

/** The map with a new node whose centre goes to `centre` (snapped, then the first free place). */
export function addNode(map: ServiceMap, spec: NodeSpec, centre: Point): { map: ServiceMap; node: MapNode } {
  const size = { width: defaultNodeWidth, height: defaultNodeHeight };
  const wanted = { x: snap(centre.x - size.width / 2), y: snap(centre.y - size.height / 2) };
  const place = freePlace(map, wanted, size);
  const node: MapNode = { id: newNodeId(spec.type, map.nodes.map((n) => n.id)), type: spec.type, label: spec.label, ...place, ...size };
  if (spec.cloud) node.cloud = { ...spec.cloud };
  return { map: { ...map, nodes: [...map.nodes, node] }, node };
}

/**
 * The edge a connection from `from` to `to` makes, or null: never to the node itself, never a
 * second one for the same caller and callee. Its protocol follows the callee's type.
 */
export function newEdge(map: Pick<ServiceMap, "nodes" | "edges">, from: string, to: string): MapEdge | null {
  if (from === to) return null;
  const callee = map.nodes.find((node) => node.id === to);
  if (!callee || !map.nodes.some((node) => node.id === from)) return null;
  if (map.edges.some((edge) => edge.from === from && edge.to === to)) return null;
  const taken = new Set(map.edges.map((edge) => edge.id));
  let number = map.edges.length + 1;
  while (taken.has(`e${number}`)) number += 1;
  const edge: MapEdge = { id: `e${number}`, from, to, protocol: "http" };
  if (callee.type === "database") edge.protocol = "sql";
  else if (callee.type === "queue") {
    edge.protocol = "kafka";
    edge.async = true;
  }
  return edge;
}

/** The map without the node, its edges and its place in every group. */
export function deleteNode(map: ServiceMap, id: string): ServiceMap {
  return {
    ...map,
    nodes: map.nodes.filter((node) => node.id !== id),
    edges: map.edges.filter((edge) => edge.from !== id && edge.to !== id),
    groups: map.groups.map((group) => (group.nodeIds.includes(id) ? { ...group, nodeIds: group.nodeIds.filter((member) => member !== id) } : group)),
  };
}

export function deleteEdge(map: ServiceMap, id: string): ServiceMap {
  return { ...map, edges: map.edges.filter((edge) => edge.id !== id) };
}

/** The zoom after `steps` wheel steps or button presses (negative: out), within the bounds. */
export function zoomStep(zoom: number, steps: number): number {
  const next = zoom * zoomFactor ** steps;
  return Math.min(maxZoom, Math.max(minZoom, next));
}

/** The view after zooming by `steps` around a screen point, which stays over the same map point. */
export function zoomAround(view: View, steps: number, at: Point): View {
  const zoom = zoomStep(view.zoom, steps);
  const ratio = zoom / view.zoom;
  return { zoom, x: at.x - (at.x - view.x) * ratio, y: at.y - (at.y - view.y) * ratio };
}

/** The view that frames `bounds` plus 40 in a viewport, centred, at a zoom of at most 1.5. */
export function fitView(bounds: Bounds, viewport: Size): View {
  const width = bounds.width + 2 * fitMargin;
  const height = bounds.height + 2 * fitMargin;
  const zoom = Math.min(fitMaxZoom, maxZoom, Math.max(minZoom, Math.min(viewport.width / width, viewport.height / height)));
  return {
    zoom,
    x: viewport.width / 2 - (bounds.x + bounds.width / 2) * zoom,
    y: viewport.height / 2 - (bounds.y + bounds.height / 2) * zoom,
  };
}

/** True when every part of `bounds` shows in the viewport at this view. */
export function showsAll(view: View, bounds: Bounds, viewport: Size): boolean {
  const left = bounds.x * view.zoom + view.x;
  const top = bounds.y * view.zoom + view.y;
  return left >= 0 && top >= 0 && left + bounds.width * view.zoom <= viewport.width && top + bounds.height * view.zoom <= viewport.height;
}

/** Tags as typed: split at commas, trimmed, empty ones dropped. */
export function readTags(text: string): string[] {
  return text
    .split(",")
    .map((tag) => tag.trim())
    .filter((tag) => tag !== "");
}

/** The palette's entries: one provider's, or while a query is typed every provider's whose label, id or category holds each word. */
export function searchCatalogue(query: string, provider: CloudProvider): CatalogueEntry[] {
  const words = query.toLowerCase().split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return cloudCatalogue.filter((entry) => entry.provider === provider);
  return cloudCatalogue.filter((entry) => {
    const text = `${entry.label} ${entry.id} ${entry.category}`.toLowerCase();
    return words.every((word) => text.includes(word));
  });
}

/** The drag data of a palette entry. */
export const cloudDataType = "application/x-quelvar-cloud";

/** The palette entry a drop names ("provider:service"), or nothing. */
export function droppedEntry(data: string): CatalogueEntry | undefined {
  const ref = data === "" ? undefined : readCloudRef(data);
  return ref && catalogueEntry(ref.provider, ref.service);
}

/** The providers the map's nodes use, in the provider table's order. */
export function providersUsed(map: Pick<ServiceMap, "nodes">): CloudProvider[] {
  const used = new Set(map.nodes.flatMap((node) => (node.cloud ? [node.cloud.provider] : [])));
  return cloudProviderKeys.filter((key) => used.has(key));
}
