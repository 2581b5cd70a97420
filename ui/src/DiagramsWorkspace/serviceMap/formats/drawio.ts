// draw.io files: a map written as UserObjects that carry its ids, types, clouds, links and groups,
// and diagrams drawn in draw.io read back, compressed or not, nested shapes and vendor icons included.
import { Inflate } from "fflate";
import { catalogueEntry, catalogueEntryByIcon, readCloudRef } from "../catalogue";
import { arrangeServiceMap } from "../layout";
import { defaultNodeHeight, defaultNodeWidth, isNodeType, isProtocol, ServiceMapError, type MapLinks, type MapNode, type NodeType, type ServiceMap } from "../model";
import { claimId, groupMembers, protocolLabel, readProtocol } from "../naming";
import { readLinks, readServiceMap, type ReadResult } from "../reader";
import { drawioText } from "../strings";
import { frameAround } from "./geometry";
import { childElements, escapeXml, parseXml, XmlParseError } from "./xml";

export const drawioTypeStyles: Readonly<Record<NodeType, string>> = {
  client: "rounded=1;whiteSpace=wrap;html=1;arcSize=40;fillColor=#dae8fc;strokeColor=#6c8ebf;",
  service: "rounded=1;whiteSpace=wrap;html=1;fillColor=#d5e8d4;strokeColor=#82b366;",
  database: "shape=cylinder3;whiteSpace=wrap;html=1;boundedLbl=1;backgroundOutline=1;size=12;fillColor=#ffe6cc;strokeColor=#d79b00;",
  queue: "shape=process;whiteSpace=wrap;html=1;backgroundOutline=1;fillColor=#e1d5e7;strokeColor=#9673a6;",
  cache: "ellipse;whiteSpace=wrap;html=1;fillColor=#fff2cc;strokeColor=#d6b656;",
  storage: "shape=datastore;whiteSpace=wrap;html=1;fillColor=#f5f5f5;strokeColor=#666666;",
  external: "rounded=1;whiteSpace=wrap;html=1;dashed=1;fillColor=#ffffff;strokeColor=#666666;",
};
const groupStyle = "rounded=1;whiteSpace=wrap;html=1;dashed=1;fillColor=none;strokeColor=#999999;verticalAlign=top;align=left;spacingLeft=8;";
const cloudLabelStyle = "verticalLabelPosition=bottom;verticalAlign=top;whiteSpace=wrap;";
const edgeStyle = "edgeStyle=orthogonalEdgeStyle;rounded=1;html=1;endArrow=block;endFill=1;";
/** The room a group frame leaves around its members. */
export const drawioGroupRoom = { left: 32, top: 48, right: 32, bottom: 32 };
/** Inflated draw.io models larger than this are refused. */
export const maxInflatedBytes = 20 * 1_048_576;

// Export.

/** A label as draw.io's HTML labels hold it: markup characters escaped, line breaks as <br>. */
function htmlLabel(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\r?\n/g, "<br>");
}

function attributes(values: Record<string, string | number | undefined>): string {
  return Object.entries(values)
    .filter(([, value]) => value !== undefined)
    .map(([name, value]) => ` ${name}="${escapeXml(String(value))}"`)
    .join("");
}

const geometry = (x: number, y: number, width: number, height: number) =>
  `<mxGeometry${attributes({ x, y, width, height })} as="geometry" />`;

function linksText(links: MapLinks | undefined): string | undefined {
  return links === undefined ? undefined : JSON.stringify(links);
}

/** The square icon of a cloud node: min(64, width, height + 16), centred at the node's top. */
export function cloudIconBox(node: MapNode) {
  const side = Math.min(64, node.width, node.height + 16);
  return { x: node.x + (node.width - side) / 2, y: node.y, width: side, height: side };
}

export function exportDrawio(map: ServiceMap): string {
  const lines = [
    `<mxfile host="Quelvar">`,
    `  <diagram${attributes({ id: "quelvar-map", name: map.name })}>`,
    `    <mxGraphModel grid="1" gridSize="10" guides="1" connect="1" arrows="1" page="0">`,
    "      <root>",
    `        <mxCell id="0" />`,
    `        <mxCell id="1" parent="0" />`,
  ];
  const cell = (wrapper: Record<string, string | undefined>, inner: string) => {
    lines.push(`        <UserObject${attributes(wrapper)}>`, `          ${inner}`, "        </UserObject>");
  };
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    const frame = frameAround(nodes, drawioGroupRoom);
    cell(
      { id: `group-${group.id}`, label: htmlLabel(group.label), rqKind: "group", rqNodes: nodes.map((n) => n.id).join(",") },
      `<mxCell style="${groupStyle}" vertex="1" parent="1">${geometry(frame.x, frame.y, frame.width, frame.height)}</mxCell>`,
    );
  }
  for (const node of map.nodes) {
    const label = node.description === undefined ? node.label : `${node.label}\n${node.description}`;
    const entry = node.cloud === undefined ? undefined : catalogueEntry(node.cloud.provider, node.cloud.service);
    const box = entry === undefined ? node : cloudIconBox(node);
    const style = entry === undefined ? drawioTypeStyles[node.type] : entry.drawio + cloudLabelStyle;
    cell(
      {
        id: `node-${node.id}`,
        label: htmlLabel(label),
        rqKind: "node",
        rqId: node.id,
        rqType: node.type,
        rqCloud: node.cloud === undefined ? undefined : `${node.cloud.provider}:${node.cloud.service}`,
        rqLinks: linksText(node.links),
        tags: node.tags?.join(" "),
      },
      `<mxCell style="${escapeXml(style)}" vertex="1" parent="1">${geometry(box.x, box.y, box.width, box.height)}</mxCell>`,
    );
  }
  for (const edge of map.edges) {
    cell(
      {
        id: `edge-${edge.id}`,
        label: htmlLabel(protocolLabel(edge)),
        rqKind: "edge",
        rqId: edge.id,
        rqProtocol: edge.protocol,
        rqLabel: edge.label,
        rqLinks: linksText(edge.links),
      },
      `<mxCell style="${edgeStyle}${edge.async === true ? "dashed=1;" : ""}" edge="1" parent="1"${attributes({ source: `node-${edge.from}`, target: `node-${edge.to}` })}><mxGeometry relative="1" as="geometry" /></mxCell>`,
    );
  }
  lines.push("      </root>", "    </mxGraphModel>", "  </diagram>", "</mxfile>");
  return `${lines.join("\n")}\n`;
}

// Import.

function notXml(message: string): ServiceMapError {
  return new ServiceMapError(drawioText.notXml(message));
}

function parse(text: string): Document {
  try {
    return parseXml(text);
  } catch (error) {
    if (error instanceof XmlParseError) throw notXml(error.message);
    throw error;
  }
}

/** draw.io's compressed form: Base64, then raw deflate, then URI-encoding; capped while inflating. */
export function inflateDiagram(text: string): string {
  let bytes: Uint8Array;
  try {
    bytes = Uint8Array.from(atob(text.replace(/\s+/g, "")), (c) => c.charCodeAt(0));
  } catch (error) {
    throw notXml(error instanceof Error ? error.message : String(error));
  }
  const chunks: Uint8Array[] = [];
  let size = 0;
  let tooLarge = false;
  const inflater = new Inflate((chunk) => {
    size += chunk.length;
    if (size > maxInflatedBytes) tooLarge = true;
    else chunks.push(chunk);
  });
  try {
    // Fed in small pieces, so that a bomb stops at the cap instead of filling memory.
    for (let at = 0; at < bytes.length && !tooLarge; at += 4096) {
      inflater.push(bytes.subarray(at, at + 4096), at + 4096 >= bytes.length);
    }
  } catch (error) {
    throw notXml(error instanceof Error ? error.message : String(error));
  }
  if (tooLarge) throw new ServiceMapError(drawioText.tooLarge);
  const joined = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.length;
  }
  const inflated = new TextDecoder().decode(joined);
  try {
    return decodeURIComponent(inflated);
  } catch (error) {
    throw notXml(error instanceof Error ? error.message : String(error));
  }
}

/** The mxGraphModel of a file: the root itself, or inside the first diagram, or compressed in it. */
function findModel(doc: Document): Element | null {
  const root = doc.documentElement;
  if (root.localName === "mxGraphModel") return root;
  const diagram = root.localName === "diagram" ? root : root.localName === "mxfile" ? childElements(root, "diagram")[0] : undefined;
  if (diagram === undefined) return null;
  const model = childElements(diagram, "mxGraphModel")[0];
  if (model !== undefined) return model;
  const text = (diagram.textContent ?? "").trim();
  if (text === "") return null;
  const inner = parse(inflateDiagram(text)).documentElement;
  return inner.localName === "mxGraphModel" ? inner : null;
}

interface Cell {
  id: string;
  attrs: Map<string, string>;
  parent: string;
  style: string;
  vertex: boolean;
  edge: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
}

function attrsOf(element: Element): Map<string, string> {
  return new Map(Array.from(element.attributes, (attribute) => [attribute.name, attribute.value]));
}

function readCell(element: Element): Cell | null {
  let cellElement = element;
  const attrs = new Map<string, string>();
  if (element.localName === "UserObject" || element.localName === "object") {
    const inner = childElements(element, "mxCell")[0];
    if (inner === undefined) return null;
    cellElement = inner;
  } else if (element.localName !== "mxCell") {
    return null;
  }
  // The wrapper's attributes win over the cell's.
  for (const [name, value] of attrsOf(cellElement)) attrs.set(name, value);
  if (cellElement !== element) for (const [name, value] of attrsOf(element)) attrs.set(name, value);
  const geometryElement = childElements(cellElement, "mxGeometry")[0];
  const number = (name: string) => {
    const value = Number(geometryElement?.getAttribute(name) ?? "");
    return Number.isFinite(value) ? value : 0;
  };
  return {
    id: attrs.get("id") ?? "",
    attrs,
    parent: attrs.get("parent") ?? "",
    style: attrs.get("style") ?? "",
    vertex: attrs.get("vertex") === "1",
    edge: attrs.get("edge") === "1",
    x: number("x"),
    y: number("y"),
    width: number("width"),
    height: number("height"),
  };
}

const htmlEntities: Record<string, string> = { nbsp: " ", quot: '"', apos: "'", "#39": "'", lt: "<", gt: ">", amp: "&" };

/** A label's text: HTML labels lose their markup by string rules; nothing is parsed as HTML. */
export function cellText(cell: Cell): string {
  const raw = cell.attrs.get("label") ?? cell.attrs.get("value") ?? "";
  if (!/(^|;)html=1(;|$)/.test(cell.style)) return raw.trim();
  return raw
    .replace(/<br\s*\/?>|<\/(div|p)>/gi, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&(nbsp|quot|apos|#39|lt|gt|amp);/g, (_, name: string) => htmlEntities[name])
    .replace(/\n{2,}/g, "\n")
    .trim();
}

function styleHas(style: string, key: string): boolean {
  return style.split(";").some((part) => part.trim() === key || part.trim().startsWith(`${key}=`));
}

function styleValue(style: string, key: string): string | undefined {
  return style
    .split(";")
    .map((part) => part.trim())
    .find((part) => part.startsWith(`${key}=`))
    ?.slice(key.length + 1);
}

function isContainer(cell: Cell): boolean {
  return styleValue(cell.style, "container") === "1" || styleValue(cell.style, "shape") === "swimlane" || styleHas(cell.style, "swimlane") || styleHas(cell.style, "group");
}

const isTextShape = (cell: Cell) => styleHas(cell.style, "text") || styleValue(cell.style, "shape") === "text";

function typeFromStyle(style: string): NodeType {
  const lower = style.toLowerCase();
  if (lower.includes("cylinder") || lower.includes("database")) return "database";
  if (lower.includes("process") || lower.includes("queue")) return "queue";
  if (lower.includes("datastore") || lower.includes("storage") || lower.includes("bucket")) return "storage";
  if (lower.includes("ellipse")) return "cache";
  if (lower.includes("actor") || lower.includes("umlactor")) return "client";
  if (lower.includes("cloud") || /(^|;)dashed=1(;|$)/.test(lower)) return "external";
  return "service";
}

function readJsonLinks(text: string | undefined): MapLinks | undefined {
  if (text === undefined) return undefined;
  try {
    return readLinks(JSON.parse(text));
  } catch {
    return undefined;
  }
}


export function importDrawio(text: string): ReadResult {
  const model = findModel(parse(text));
  const root = model === null ? undefined : childElements(model, "root")[0];
  if (root === undefined) throw new ServiceMapError(drawioText.noDiagram);
  const cells = childElements(root)
    .map(readCell)
    .filter((cell): cell is Cell => cell !== null);
  const byId = new Map(cells.map((cell) => [cell.id, cell]));
  const warnings: string[] = [];

  // Absolute positions: a vertex inside another vertex is placed relative to it.
  const absolute = (cell: Cell): { x: number; y: number } => {
    let x = cell.x;
    let y = cell.y;
    const seen = new Set([cell.id]);
    for (let parent = byId.get(cell.parent); parent !== undefined && parent.vertex && !seen.has(parent.id); parent = byId.get(parent.parent)) {
      seen.add(parent.id);
      x += parent.x;
      y += parent.y;
    }
    return { x, y };
  };

  const edgeLabels = new Map<string, string>();
  const groups: { cellId: string; id: string; label: string; nodeIds: string[]; listed: string[] }[] = [];
  const nodeOfCell = new Map<string, string>();
  const nodes: Record<string, unknown>[] = [];
  const takenNodeIds = new Set<string>();

  for (const cell of cells) {
    if (!cell.vertex) continue;
    const parent = byId.get(cell.parent);
    if (parent?.edge === true) {
      edgeLabels.set(parent.id, cellText(cell));
    } else if (cell.attrs.get("rqKind") === "group") {
      const listed = (cell.attrs.get("rqNodes") ?? "").split(",").filter((id) => id !== "");
      groups.push({ cellId: cell.id, id: cell.id.replace(/^group-/, ""), label: cellText(cell) || cell.id, nodeIds: [], listed });
    } else if (isContainer(cell)) {
      groups.push({ cellId: cell.id, id: cell.id, label: cellText(cell) || cell.id, nodeIds: [], listed: [] });
    }
  }
  const groupOfCell = new Map(groups.map((group) => [group.cellId, group]));

  for (const cell of cells) {
    if (!cell.vertex || byId.get(cell.parent)?.edge === true || groupOfCell.has(cell.id)) continue;
    const text = cellText(cell);
    if (isTextShape(cell)) {
      warnings.push(drawioText.textShape(text));
      continue;
    }
    const id = claimId(cell.attrs.get("rqId") || cell.id, takenNodeIds);
    nodeOfCell.set(cell.id, id);
    const entry = readCloudRef(cell.attrs.get("rqCloud") ?? "") ?? catalogueEntryByIcon(cell.style);
    const cloud = entry === undefined ? undefined : { provider: entry.provider, service: "service" in entry ? entry.service : entry.id };
    const catalogued = cloud === undefined ? undefined : catalogueEntry(cloud.provider, cloud.service);
    const rqType = cell.attrs.get("rqType");
    const type = isNodeType(rqType) ? rqType : (catalogued?.type ?? typeFromStyle(cell.style));
    const position = absolute(cell);
    let width = cell.width > 0 ? cell.width : defaultNodeWidth;
    let height = cell.height > 0 ? cell.height : defaultNodeHeight;
    let x = position.x;
    if (cloud !== undefined) {
      x += width / 2 - defaultNodeWidth / 2;
      width = defaultNodeWidth;
      height = defaultNodeHeight;
    }
    const [label, ...rest] = text.split("\n");
    nodes.push({
      id,
      type,
      label: label.trim() === "" ? id : label,
      x,
      y: position.y,
      width,
      height,
      description: rest.join(" ").trim() === "" ? undefined : rest.join(" ").trim(),
      links: readJsonLinks(cell.attrs.get("rqLinks")),
      tags: (cell.attrs.get("tags") ?? "").split(/\s+/).filter((tag) => tag !== ""),
      cloud,
    });
    // A node inside a container joins it.
    for (let parent = byId.get(cell.parent); parent !== undefined; parent = byId.get(parent.parent)) {
      const group = groupOfCell.get(parent.id);
      if (group !== undefined) {
        group.nodeIds.push(id);
        break;
      }
      if (parent.parent === parent.id) break;
    }
  }
  if (nodes.length === 0) throw new ServiceMapError(drawioText.noShapes);

  const edges: Record<string, unknown>[] = [];
  const takenEdgeIds = new Set<string>();
  for (const cell of cells) {
    if (!cell.edge) continue;
    const from = nodeOfCell.get(cell.attrs.get("source") ?? "");
    const to = nodeOfCell.get(cell.attrs.get("target") ?? "");
    const id = claimId(cell.attrs.get("rqId") || cell.id, takenEdgeIds);
    if (from === undefined || to === undefined) {
      warnings.push(drawioText.edgeNotJoining(id));
      continue;
    }
    const edgeText = cellText(cell) || edgeLabels.get(cell.id) || "";
    const read = readProtocol(edgeText);
    const rqProtocol = cell.attrs.get("rqProtocol");
    edges.push({
      id,
      from,
      to,
      protocol: isProtocol(rqProtocol) ? rqProtocol : read.protocol,
      label: cell.attrs.get("rqLabel") ?? read.label,
      async: /(^|;)dashed=1(;|$)/.test(cell.style) ? true : undefined,
      links: readJsonLinks(cell.attrs.get("rqLinks")),
    });
  }

  const nodeIds = new Set(nodes.map((node) => node.id as string));
  const keptGroups = [];
  for (const group of groups) {
    const members = [...group.listed.filter((id) => nodeIds.has(id)), ...group.nodeIds.filter((id) => !group.listed.includes(id))];
    if (members.length === 0) warnings.push(drawioText.emptyGroup(group.label));
    else keptGroups.push({ id: group.id, label: group.label, nodeIds: members });
  }
  const { map, warnings: readWarnings } = readServiceMap({ name: drawioText.defaultName, nodes, edges, groups: keptGroups });
  const unplaced = map.nodes.every((node) => node.x === 0 && node.y === 0);
  return { map: unplaced ? arrangeServiceMap(map) : map, warnings: [...warnings, ...readWarnings] };
}
