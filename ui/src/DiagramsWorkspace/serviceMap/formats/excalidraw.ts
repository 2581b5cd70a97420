// Excalidraw scenes: a map drawn as shapes with bound texts and bound arrows that carry the map's
// records in customData, and hand-made scenes read back into maps.
import { buildInputs } from "../../../server/build";
import { readCloudRef } from "../catalogue";
import { arrangeServiceMap } from "../layout";
import { isNodeType, isProtocol, ServiceMapError, type MapEdge, type MapNode, type NodeType, type ServiceMap } from "../model";
import { claimId, groupMembers, protocolLabel, readProtocol } from "../naming";
import { readLinks, readServiceMap, type ReadResult } from "../reader";
import { drawioText, excalidrawText } from "../strings";
import { borderPoint, centreOf, frameAround } from "./geometry";
import { fnv1a } from "./hash";

type Element = Record<string, unknown>;

export const excalidrawBackgrounds: Readonly<Record<NodeType, string>> = {
  client: "#e7f5ff",
  service: "#ebfbee",
  database: "#fff4e6",
  queue: "#f3f0ff",
  cache: "#fff9db",
  storage: "#f8f9fa",
  external: "#ffffff",
};
export const excalidrawGroupRoom = { left: 32, top: 48, right: 32, bottom: 32 };
const fontSize = 16;
const lineHeight = 1.25;
const isEllipse = (type: NodeType) => type === "database" || type === "cache";

/** The fields every element carries, then its own. */
function element(id: string, type: string, box: { x: number; y: number; width: number; height: number }, own: Element = {}): Element {
  return {
    id,
    type,
    x: box.x,
    y: box.y,
    width: box.width,
    height: box.height,
    angle: 0,
    strokeColor: "#1e1e1e",
    backgroundColor: "transparent",
    fillStyle: "solid",
    strokeWidth: 2,
    strokeStyle: "solid",
    roughness: 1,
    opacity: 100,
    groupIds: [],
    frameId: null,
    roundness: null,
    seed: fnv1a(id),
    version: 1,
    versionNonce: fnv1a(`${id}:nonce`),
    isDeleted: false,
    boundElements: [],
    updated: 1,
    link: null,
    locked: false,
    ...own,
  };
}

function textElement(id: string, text: string, box: { x: number; y: number; width: number }, own: Element = {}): Element {
  const size = typeof own.fontSize === "number" ? own.fontSize : fontSize;
  const height = size * lineHeight * text.split("\n").length;
  return element(id, "text", { ...box, height }, {
    text,
    originalText: text,
    fontSize,
    fontFamily: 5,
    textAlign: "center",
    verticalAlign: "middle",
    containerId: null,
    autoResize: true,
    lineHeight,
    boundElements: null,
    ...own,
  });
}

export function exportExcalidraw(map: ServiceMap): string {
  const elements: Element[] = [];
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    const frame = frameAround(nodes, excalidrawGroupRoom);
    elements.push(
      element(`group-${group.id}`, "rectangle", frame, {
        strokeStyle: "dashed",
        strokeWidth: 1,
        strokeColor: "#868e96",
        roundness: { type: 3 },
        customData: { quelvar: { kind: "group", id: group.id, label: group.label, nodeIds: nodes.map((n) => n.id) } },
      }),
      textElement(`group-${group.id}-label`, group.label, { x: frame.x + 12, y: frame.y + 8, width: Math.max(40, 9 * group.label.length) }, {
        textAlign: "left",
        verticalAlign: "top",
        strokeColor: "#868e96",
        customData: { quelvar: { kind: "groupLabel", id: group.id } },
      }),
    );
  }

  const shapes = new Map<string, Element>();
  for (const node of map.nodes) {
    const id = `node-${node.id}`;
    const text = node.description === undefined ? node.label : `${node.label}\n${node.description}`;
    const ellipse = isEllipse(node.type);
    const shape = element(id, ellipse ? "ellipse" : "rectangle", node, {
      backgroundColor: excalidrawBackgrounds[node.type],
      strokeStyle: node.type === "external" ? "dashed" : "solid",
      roundness: { type: ellipse ? 2 : 3 },
      boundElements: [{ id: `${id}-text`, type: "text" }],
      customData: { quelvar: { kind: "node", id: node.id, type: node.type, links: node.links, tags: node.tags, cloud: node.cloud } },
    });
    const label = textElement(`${id}-text`, text, { x: node.x + 8, y: 0, width: node.width - 16 }, { containerId: id });
    label.y = node.y + (node.height - (label.height as number)) / 2;
    shapes.set(node.id, shape);
    elements.push(shape, label);
  }

  const nodesById = new Map(map.nodes.map((node) => [node.id, node]));
  for (const edge of map.edges) {
    const from = nodesById.get(edge.from);
    const to = nodesById.get(edge.to);
    if (from === undefined || to === undefined) continue;
    const id = `edge-${edge.id}`;
    const start = borderPoint(from, centreOf(to), isEllipse(from.type));
    const end = borderPoint(to, centreOf(from), isEllipse(to.type));
    const text = protocolLabel(edge);
    const arrow = element(id, "arrow", { x: start.x, y: start.y, width: Math.abs(end.x - start.x), height: Math.abs(end.y - start.y) }, {
      strokeStyle: edge.async === true ? "dashed" : "solid",
      roundness: { type: 2 },
      boundElements: text === "" ? [] : [{ id: `${id}-label`, type: "text" }],
      points: [
        [0, 0],
        [end.x - start.x, end.y - start.y],
      ],
      startBinding: { elementId: `node-${from.id}`, focus: 0, gap: 4 },
      endBinding: { elementId: `node-${to.id}`, focus: 0, gap: 4 },
      startArrowhead: null,
      endArrowhead: "arrow",
      elbowed: false,
      customData: { quelvar: { kind: "edge", id: edge.id, protocol: edge.protocol, label: edge.label, async: edge.async === true, links: edge.links } },
    });
    for (const node of [from, to]) {
      const bound = shapes.get(node.id)!.boundElements as Element[];
      if (!bound.some((entry) => entry.id === id)) bound.push({ id, type: "arrow" });
    }
    elements.push(arrow);
    if (text !== "") {
      const width = Math.max(40, 8 * text.length);
      const label = textElement(`${id}-label`, text, { x: (start.x + end.x) / 2 - width / 2, y: 0, width }, { fontSize: 14, containerId: id });
      label.y = (start.y + end.y) / 2 - (label.height as number) / 2;
      elements.push(label);
    }
  }
  const document = {
    type: "excalidraw",
    version: 2,
    source: buildInputs.webAppOrigin,
    elements,
    appState: { gridSize: 20, viewBackgroundColor: "#ffffff" },
    files: {},
  };
  return `${JSON.stringify(document, null, 2)}\n`;
}

// Import.

const isObject = (value: unknown): value is Element => typeof value === "object" && value !== null && !Array.isArray(value);
const quelvarData = (value: Element): Element | undefined =>
  isObject(value.customData) && isObject(value.customData.quelvar) ? value.customData.quelvar : undefined;
const textOf = (value: Element) => (typeof value.originalText === "string" ? value.originalText : typeof value.text === "string" ? value.text : "");
const number = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);


export function importExcalidraw(text: string): ReadResult {
  let scene: unknown;
  try {
    scene = JSON.parse(text);
  } catch {
    throw new ServiceMapError(excalidrawText.notJson);
  }
  if (!isObject(scene) || !Array.isArray(scene.elements)) throw new ServiceMapError(excalidrawText.noElements);
  const elements = scene.elements.filter((e): e is Element => isObject(e) && e.isDeleted !== true && typeof e.id === "string" && e.id !== "");
  const byId = new Map(elements.map((e) => [e.id as string, e]));
  const warnings: string[] = [];

  // The text of a shape or an arrow: a text it binds, or a text that names it as container.
  const containedText = new Map<string, string>();
  for (const e of elements) {
    if (e.type === "text" && typeof e.containerId === "string") containedText.set(e.containerId, textOf(e));
  }
  const textFor = (e: Element): string => {
    const bound = Array.isArray(e.boundElements) ? e.boundElements.filter(isObject) : [];
    const text = bound.map((b) => byId.get(b.id as string)).find((b) => b?.type === "text");
    return (text === undefined ? containedText.get(e.id as string) : textOf(text)) ?? "";
  };

  const nodes: Record<string, unknown>[] = [];
  const nodeOfElement = new Map<string, string>();
  const groups: { id: string; label: string; nodeIds: string[] }[] = [];
  const taken = new Set<string>();
  for (const e of elements) {
    if (e.type !== "rectangle" && e.type !== "ellipse" && e.type !== "diamond") continue;
    const data = quelvarData(e);
    if (data?.kind === "group") {
      const id = typeof data.id === "string" && data.id !== "" ? data.id : (e.id as string);
      groups.push({ id, label: typeof data.label === "string" && data.label !== "" ? data.label : id, nodeIds: Array.isArray(data.nodeIds) ? data.nodeIds.filter((n): n is string => typeof n === "string") : [] });
      continue;
    }
    const text = textFor(e);
    if (text.trim() === "" && data === undefined) {
      warnings.push(excalidrawText.shapeWithoutText(e.id as string));
      continue;
    }
    const id = claimId(typeof data?.id === "string" && data.id !== "" ? data.id : (e.id as string), taken);
    nodeOfElement.set(e.id as string, id);
    const byShape: NodeType = e.type === "ellipse" ? "database" : e.type === "diamond" ? "queue" : "service";
    const lines = text.split("\n");
    nodes.push({
      id,
      type: isNodeType(data?.type) ? data.type : byShape,
      label: lines[0],
      description: lines.slice(1).join("\n").trim() === "" ? undefined : lines.slice(1).join("\n"),
      x: number(e.x),
      y: number(e.y),
      width: number(e.width),
      height: number(e.height),
      links: data === undefined ? undefined : readLinks(data.links),
      tags: data?.tags,
      cloud: data === undefined ? undefined : readCloudRef(data.cloud),
    });
  }
  for (const e of elements) {
    if (e.type !== "text" || e.containerId !== null && e.containerId !== undefined) continue;
    if (quelvarData(e)?.kind === "groupLabel") continue;
    warnings.push(drawioText.textShape(textOf(e)));
  }
  if (nodes.length === 0) throw new ServiceMapError(excalidrawText.noShapes);

  const edges: Partial<MapEdge>[] = [];
  for (const e of elements) {
    if (e.type !== "arrow" && e.type !== "line") continue;
    const data = quelvarData(e);
    const id = typeof data?.id === "string" && data.id !== "" ? data.id : (e.id as string);
    const endOf = (binding: unknown) => (isObject(binding) && typeof binding.elementId === "string" ? nodeOfElement.get(binding.elementId) : undefined);
    const from = endOf(e.startBinding);
    const to = endOf(e.endBinding);
    if (from === undefined || to === undefined) {
      warnings.push(drawioText.edgeNotJoining(id));
      continue;
    }
    const read = readProtocol(textFor(e));
    const dashed = e.strokeStyle === "dashed" || e.strokeStyle === "dotted";
    edges.push({
      id,
      from,
      to,
      protocol: isProtocol(data?.protocol) ? data.protocol : read.protocol,
      label: typeof data?.label === "string" ? data.label : data === undefined ? read.label : undefined,
      async: data?.async === true || dashed ? true : undefined,
      links: data === undefined ? undefined : readLinks(data.links),
    });
  }

  const nodeIds = new Set(nodes.map((node) => node.id as string));
  const kept = [];
  for (const group of groups) {
    const members = group.nodeIds.filter((id) => nodeIds.has(id));
    if (members.length === 0) warnings.push(drawioText.emptyGroup(group.label));
    else kept.push({ ...group, nodeIds: members });
  }
  const { map, warnings: readWarnings } = readServiceMap({ name: excalidrawText.defaultName, nodes, edges, groups: kept });
  const unplaced = map.nodes.every((node: MapNode) => node.x === 0 && node.y === 0);
  return { map: unplaced ? arrangeServiceMap(map) : map, warnings: [...warnings, ...readWarnings] };
}
