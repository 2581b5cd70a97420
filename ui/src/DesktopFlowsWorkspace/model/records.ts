// The flow as the interface keeps it (flow, node, connection, group frame) and the reading rules
// that turn any stored, imported or unpacked value into one: every field gets its default, and
// nothing unreadable throws.
import { categories, tones, type Category, type Tone } from "./catalogue";
import { groupOf, itemById } from "./items";
import { modelTexts } from "../strings";

export type FlowStatus = "draft" | "published" | "paused";
export const flowStatuses: readonly FlowStatus[] = ["draft", "published", "paused"];

export interface FlowStats {
  avgDuration: string;
  errors: string;
  runs: string;
  successRate: string;
}

export interface FlowNode {
  id: string;
  templateId: string;
  category: Category;
  /** Display kind: the catalogue group's label. */
  kind: string;
  name: string;
  description: string;
  typeLabel: string;
  tone: Tone;
  outputLabels?: string[];
  /** The step's settings, a JSON object text. */
  configJson?: string;
  /** The card's top-left corner. */
  x: number;
  y: number;
}

export type ConnectionTone = "teal" | "coral";

export interface Connection {
  id: string;
  from: string;
  fromPort: string;
  to: string;
  toPort: string;
  label?: string;
  tone?: ConnectionTone;
}

export interface GroupFrame {
  id: string;
  label: string;
  tone: Tone;
  x: number;
  y: number;
  width: number;
  height: number;
  pinnedNodeIds: string[];
}

export interface Flow {
  id: string;
  name: string;
  description: string;
  nodes: FlowNode[];
  connections: Connection[];
  groups: GroupFrame[];
  status: FlowStatus;
  tags: string[];
  stats: FlowStats;
  healthLabel: string;
  lastRunLabel: string;
  publishedLabel: string;
  triggerLabel: string;
  updatedLabel: string;
  ownerInitials: string;
  /** When the flow was last made, changed or opened here (ISO time); kept locally, never sent to the server. */
  touchedAt?: string;
}

export const inputPort = "input";
export const outputPort = (index: number): string => `output-${index}`;
export const maxTags = 6;
export const groupMinimum = { width: 260, height: 132 } as const;
export const groupDefault = { width: 560, height: 260 } as const;
const defaultPosition = 120;

type Record_ = Record<string, unknown>;

export function isObject(value: unknown): value is Record_ {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const texts = (value: unknown): string[] | undefined => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : undefined);

function whole(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
}

export function newUuid(): string {
  return crypto.randomUUID();
}

/** The settings object of a node's `configJson`: anything but a JSON object reads as none. */
export function settingsOf(configJson: string | undefined): Record_ {
  if (configJson === undefined) return {};
  try {
    const value: unknown = JSON.parse(configJson);
    return isObject(value) ? value : {};
  } catch {
    return {};
  }
}

export function readStatus(value: unknown): FlowStatus {
  return flowStatuses.includes(value as FlowStatus) ? (value as FlowStatus) : "draft";
}

export function readCategory(value: unknown): Category | undefined {
  return categories.includes(value as Category) ? (value as Category) : undefined;
}

export function readTone(value: unknown): Tone | undefined {
  return tones.includes(value as Tone) ? (value as Tone) : undefined;
}

/** An output port: "output-N", or the older "right" as output 1; anything else is output 0. */
export function readFromPort(value: unknown): string {
  if (typeof value === "string" && /^output-\d+$/.test(value)) return value;
  return value === "right" ? outputPort(1) : outputPort(0);
}

/** The input port: there is only one ("top" is its older name), so any text reads as it. */
export const readToPort = (): string => inputPort;

export function outputIndex(port: string): number {
  const match = /^output-(\d+)$/.exec(port);
  return match ? Number(match[1]) : 0;
}

export function readStats(value: unknown): FlowStats {
  const stats = isObject(value) ? value : {};
  return {
    avgDuration: text(stats.avgDuration) ?? "-",
    errors: text(stats.errors) ?? "0",
    runs: text(stats.runs) ?? "0",
    successRate: text(stats.successRate) ?? "-",
  };
}

export function readTags(value: unknown): string[] {
  return [...new Set((texts(value) ?? []).map((tag) => tag.trim()).filter((tag) => tag !== ""))].slice(0, maxTags);
}

/** A node; the template's item fills what the value lacks. Null for a value that is no object. */
export function readNode(value: unknown): FlowNode | null {
  if (!isObject(value)) return null;
  const templateId = text(value.templateId) ?? "";
  const item = itemById(templateId);
  const group = item ? groupOf(item) : undefined;
  const configJson = text(value.configJson);
  const node: FlowNode = {
    id: text(value.id) || `node:${templateId}:${newUuid()}`,
    templateId,
    category: readCategory(value.category) ?? item?.category ?? "logic",
    kind: text(value.kind) || group?.label || "",
    name: text(value.name) ?? item?.label ?? "",
    description: text(value.description) ?? item?.description ?? "",
    typeLabel: text(value.typeLabel) ?? item?.typeLabel ?? "",
    tone: readTone(value.tone) ?? group?.tone ?? "violet",
    x: whole(value.x, defaultPosition),
    y: whole(value.y, defaultPosition),
  };
  const outputLabels = texts(value.outputLabels) ?? (item?.outputLabels ? [...item.outputLabels] : undefined);
  if (outputLabels) node.outputLabels = outputLabels;
  if (configJson !== undefined && isObject(safeParse(configJson))) node.configJson = configJson;
  return node;
}

function safeParse(textValue: string): unknown {
  try {
    return JSON.parse(textValue);
  } catch {
    return undefined;
  }
}

/** A connection; null when either end is missing. */
export function readConnection(value: unknown): Connection | null {
  if (!isObject(value)) return null;
  const from = text(value.from);
  const to = text(value.to);
  if (!from || !to) return null;
  const connection: Connection = {
    id: text(value.id) || `edge:${from}:${to}`,
    from,
    fromPort: readFromPort(value.fromPort),
    to,
    toPort: readToPort(),
  };
  const label = text(value.label);
  if (label !== undefined && label !== "") connection.label = label;
  if (value.tone === "teal" || value.tone === "coral") connection.tone = value.tone;
  return connection;
}

export function readGroup(value: unknown): GroupFrame | null {
  if (!isObject(value)) return null;
  return {
    id: text(value.id) || `group:${newUuid()}`,
    label: text(value.label) || modelTexts.groupLabel,
    tone: readTone(value.tone) ?? "blue",
    x: whole(value.x, defaultPosition),
    y: whole(value.y, defaultPosition),
    width: Math.max(groupMinimum.width, whole(value.width, groupDefault.width)),
    height: Math.max(groupMinimum.height, whole(value.height, groupDefault.height)),
    pinnedNodeIds: texts(value.pinnedNodeIds) ?? [],
  };
}

function list<T>(value: unknown, read: (item: unknown) => T | null): T[] {
  return Array.isArray(value) ? value.map(read).filter((item): item is T => item !== null) : [];
}

export const readNodes = (value: unknown): FlowNode[] => list(value, readNode);
export const readConnections = (value: unknown): Connection[] => list(value, readConnection);
export const readGroups = (value: unknown): GroupFrame[] => list(value, readGroup);

export function publishedLabelFor(status: FlowStatus): string {
  return status === "published" ? modelTexts.published : modelTexts.notPublished;
}

/** The display labels of a flow, each with its default. */
export function readLabels(value: Record_, status: FlowStatus, nodes: readonly FlowNode[]) {
  return {
    healthLabel: text(value.healthLabel) ?? "",
    lastRunLabel: text(value.lastRunLabel) ?? modelTexts.neverRun,
    publishedLabel: text(value.publishedLabel) ?? publishedLabelFor(status),
    triggerLabel: text(value.triggerLabel) ?? nodes[0]?.name ?? modelTexts.noTrigger,
    ownerInitials: text(value.ownerInitials) ?? "",
  };
}

/** A flow record as stored or exported; null for a value that is no object. */
export function readFlow(value: unknown, defaultName: string = modelTexts.untitled): Flow | null {
  if (!isObject(value)) return null;
  const nodes = readNodes(value.nodes);
  const status = readStatus(value.status);
  return {
    id: text(value.id) || `flow:${newUuid()}`,
    name: text(value.name) || defaultName,
    description: text(value.description) ?? modelTexts.defaultDescription,
    nodes,
    connections: readConnections(value.connections),
    groups: readGroups(value.groups),
    status,
    tags: readTags(value.tags),
    stats: readStats(value.stats),
    ...readLabels(value, status, nodes),
    updatedLabel: text(value.updatedLabel) ?? "",
    ...(typeof value.touchedAt === "string" ? { touchedAt: value.touchedAt } : {}),
  };
}

export const readFlows = (value: unknown): Flow[] => list(value, (item) => readFlow(item));

/** A flow with no steps and every label at its default. */
export function emptyFlow(name: string, id = `flow:${newUuid()}`): Flow {
  return {
    id,
    name,
    description: "",
    nodes: [],
    connections: [],
    groups: [],
    status: "draft",
    tags: [],
    stats: readStats(undefined),
    healthLabel: "",
    lastRunLabel: modelTexts.neverRun,
    publishedLabel: publishedLabelFor("draft"),
    triggerLabel: modelTexts.noTrigger,
    updatedLabel: "",
    ownerInitials: "",
  };
}
