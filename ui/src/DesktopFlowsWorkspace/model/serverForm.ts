// A flow written to the server's `Flow` message and read back: display data the server has no
// field for travels in the description and in each node's settings under "_quelvarUi".
import { create } from "@bufbuild/protobuf";
import {
  FlowEdgeSchema,
  FlowNodeSchema,
  FlowSchema,
  type Flow as ServerFlow,
  type FlowNode as ServerNode,
} from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { isUuid } from "../../CollectionsWorkspace/routes";
import { items, type CatalogueItem } from "./catalogue";
import { normaliseSettings } from "./factory";
import { groupNamed, groupOf, itemById, itemByLabel, itemByTypeLabel } from "./items";
import { serverKind, serverKinds } from "./kinds";
import {
  isObject,
  maxTags,
  readCategory,
  readFromPort,
  readGroups,
  readLabels,
  readStats,
  readStatus,
  readTags,
  readToPort,
  readTone,
  settingsOf,
  type Connection,
  type Flow,
  type FlowNode,
} from "./records";
import { modelTexts } from "../strings";

export const descriptionPrefix = "__quelvar_flow_ui_v1__:";
export const uiKey = "_quelvarUi";

type Json = Record<string, unknown>;

/** Leaves out what is absent and lists that are empty. */
function present(entries: Json): Json {
  return Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined && value !== null && !(Array.isArray(value) && value.length === 0)));
}

function packDescription(flow: Flow): string {
  const ui = present({
    groups: flow.groups,
    healthLabel: flow.healthLabel,
    lastRunLabel: flow.lastRunLabel,
    ownerInitials: flow.ownerInitials,
    publishedLabel: flow.publishedLabel,
    stats: flow.stats,
    status: flow.status,
    tags: flow.tags,
    triggerLabel: flow.triggerLabel,
  });
  return descriptionPrefix + JSON.stringify({ description: flow.description, ui });
}

export function nodeServerKind(node: FlowNode): string {
  return serverKind({ category: node.category, templateId: node.templateId, settings: settingsOf(node.configJson) });
}

function packNode(node: FlowNode, leaving: readonly Connection[]): ServerNode {
  const normalised = normaliseSettings(node);
  const connectionMeta = Object.fromEntries(leaving.map((c) => [c.id, present({ fromPort: c.fromPort, toPort: c.toPort, tone: c.tone })]));
  const ui = present({
    category: node.category,
    connectionMeta,
    displayKind: node.kind,
    outputLabels: node.outputLabels,
    templateId: node.templateId,
    tone: node.tone,
    typeLabel: node.typeLabel,
  });
  return create(FlowNodeSchema, {
    id: node.id,
    kind: nodeServerKind(normalised),
    name: node.name,
    description: node.description,
    configJson: JSON.stringify({ ...settingsOf(normalised.configJson), [uiKey]: ui }),
    positionX: Math.round(node.x),
    positionY: Math.round(node.y),
  });
}

export function toServer(flow: Flow, organizationId: string, workspaceId: string): ServerFlow {
  return create(FlowSchema, {
    id: isUuid(flow.id) ? flow.id : "",
    organizationId,
    workspaceId,
    name: flow.name.trim() || modelTexts.untitled,
    description: packDescription(flow),
    nodes: flow.nodes.map((node) => packNode(node, flow.connections.filter((c) => c.from === node.id))),
    edges: flow.connections.map((c) => create(FlowEdgeSchema, { id: c.id, fromNodeId: c.from, toNodeId: c.to, label: c.label ?? "" })),
  });
}

function unpackDescription(description: string): { description: string; ui: Json } {
  if (!description.startsWith(descriptionPrefix)) return { description, ui: {} };
  try {
    const packed: unknown = JSON.parse(description.slice(descriptionPrefix.length));
    if (!isObject(packed)) return { description: "", ui: {} };
    return { description: typeof packed.description === "string" ? packed.description : "", ui: isObject(packed.ui) ? packed.ui : {} };
  } catch {
    return { description: "", ui: {} };
  }
}

const kindOfItem = (item: CatalogueItem) => serverKind({ category: item.category, templateId: item.id, settings: {} });

/** The catalogue item of a stored node: its packed template, else its name, else its type label, else its kind. */
export function itemForServerNode(templateId: string, name: string, typeLabel: string, kind: string): CatalogueItem | undefined {
  return itemById(templateId) ?? itemByLabel(name) ?? itemByTypeLabel(typeLabel) ?? items.find((item) => kind !== "" && kindOfItem(item) === kind);
}

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

function unpackNode(message: ServerNode): { node: FlowNode; meta: Json } {
  const { [uiKey]: packedUi, ...settings } = settingsOf(message.configJson);
  const ui = isObject(packedUi) ? packedUi : {};
  const item = itemForServerNode(text(ui.templateId) ?? "", message.name, text(ui.typeLabel) ?? "", message.kind);
  const group = item ? groupOf(item) : undefined;
  const labels = Array.isArray(ui.outputLabels) ? ui.outputLabels.filter((l): l is string => typeof l === "string") : item?.outputLabels ? [...item.outputLabels] : undefined;
  const node: FlowNode = {
    id: message.id,
    templateId: item?.id ?? "",
    category: readCategory(ui.category) ?? item?.category ?? "logic",
    kind: text(ui.displayKind) ?? (group ?? groupNamed("logic")).label,
    name: message.name || item?.label || "",
    description: message.description || item?.description || "",
    typeLabel: text(ui.typeLabel) ?? item?.typeLabel ?? message.kind,
    tone: readTone(ui.tone) ?? group?.tone ?? "violet",
    x: message.positionX,
    y: message.positionY,
  };
  if (labels) node.outputLabels = labels;
  if (Object.keys(settings).length > 0) node.configJson = JSON.stringify(settings);
  return { node, meta: isObject(ui.connectionMeta) ? ui.connectionMeta : {} };
}

/** Tags for a flow that has none: server kinds named in its description, then its steps' kinds. */
export function guessTags(description: string, kinds: readonly string[]): string[] {
  const known = new Set(serverKinds);
  const words = description.split(/[^\p{L}\p{N}]+/u).map((w) => w.toLowerCase()).filter((w) => known.has(w));
  const steps = kinds.filter((k) => k !== "trigger" && k !== "end");
  return [...new Set([...words, ...steps])].slice(0, maxTags);
}

export function savedLabel(updatedAt: string): string {
  const when = new Date(updatedAt);
  return Number.isNaN(when.getTime()) || updatedAt === "" ? modelTexts.savedUndated : modelTexts.saved(when.toLocaleString());
}

export function fromServer(message: ServerFlow): Flow {
  const { description, ui } = unpackDescription(message.description);
  const unpacked = message.nodes.map(unpackNode);
  const nodes = unpacked.map((u) => u.node);
  const metaOf = new Map(unpacked.map((u) => [u.node.id, u.meta]));
  const ids = new Set(nodes.map((n) => n.id));
  const connections: Connection[] = message.edges
    .filter((edge) => ids.has(edge.fromNodeId) && ids.has(edge.toNodeId))
    .map((edge) => {
      const id = edge.id || `edge:${edge.fromNodeId}:${edge.toNodeId}`;
      const meta = metaOf.get(edge.fromNodeId)?.[id];
      const found = isObject(meta) ? meta : {};
      const connection: Connection = { id, from: edge.fromNodeId, fromPort: readFromPort(found.fromPort), to: edge.toNodeId, toPort: readToPort() };
      if (edge.label !== "") connection.label = edge.label;
      if (found.tone === "teal" || found.tone === "coral") connection.tone = found.tone;
      return connection;
    });
  const status = readStatus(ui.status);
  const tags = readTags(ui.tags);
  return {
    id: message.id,
    name: message.name || modelTexts.untitled,
    description: description || modelTexts.defaultDescription,
    nodes,
    connections,
    groups: readGroups(ui.groups),
    status,
    tags: tags.length > 0 ? tags : guessTags(description, message.nodes.map((n, i) => n.kind || nodeServerKind(nodes[i]))),
    stats: readStats(ui.stats),
    ...readLabels(ui, status, nodes),
    updatedLabel: savedLabel(message.updatedAt || message.createdAt),
    ...(message.updatedAt || message.createdAt ? { touchedAt: message.updatedAt || message.createdAt } : {}),
  };
}
