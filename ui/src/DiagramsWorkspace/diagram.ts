// The browser's diagram record: the stored list read back with its restore rules, new diagrams
// from a kind or a starter map, copies, and the conversions to and from the server's record.
import type { MessageInitShape } from "@bufbuild/protobuf";
import type { Diagram as ServerDiagram, DiagramSchema } from "../gen/movrane/diagrams/v1/diagrams_pb.js";
import { readServiceMap, writeServiceMap, type CloudProvider, type ServiceMap } from "./serviceMap";
import { defaultKind, isDiagramKind, kindInfo } from "./kinds";
import { starterMap } from "./starterMap";
import { diagramTexts } from "./strings";

export interface RemoteRef {
  id: string;
  /** The version last seen on the server. */
  version: number;
}

export interface Diagram {
  id: string;
  kind: string;
  name: string;
  description: string;
  source: string;
  /** Service maps only. */
  graph?: ServiceMap;
  remote?: RemoteRef;
  updatedAt: string;
}

/** The local storage key of one workspace's list. */
export function storageKey(workspaceId: string): string {
  return `quelvar.diagrams:${workspaceId}`;
}

export function newDiagramId(): string {
  return `diagram:${crypto.randomUUID()}`;
}

export function emptyMap(name: string): ServiceMap {
  return { version: 1, name, nodes: [], edges: [], groups: [] };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function readGraph(value: unknown, name: string): ServiceMap {
  if (value === undefined || value === null) return emptyMap(name);
  try {
    return readServiceMap(value).map;
  } catch {
    return emptyMap(name);
  }
}

function readRemote(value: unknown): RemoteRef | undefined {
  if (!isObject(value)) return undefined;
  const { id, version } = value;
  if (typeof id !== "string" || id === "" || typeof version !== "number" || !Number.isInteger(version) || version < 1) return undefined;
  return { id, version };
}

function readTime(value: unknown, now: Date): string {
  return typeof value === "string" && !Number.isNaN(Date.parse(value)) ? value : now.toISOString();
}

/**
 * The stored list as the workspace uses it. Text that is not a JSON list gives an empty list and
 * entries that are not objects are dropped; every other field takes its default when unusable.
 * No two diagrams share an id: a taken one (a restored id among them) gets a fresh one.
 */
export function readStoredDiagrams(text: string | null, now: Date = new Date()): Diagram[] {
  let value: unknown;
  try {
    value = text === null ? [] : JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const stated = new Set(value.filter(isObject).map((entry) => entry.id).filter((id): id is string => typeof id === "string" && id !== ""));
  const taken = new Set<string>();
  const diagrams: Diagram[] = [];
  value.forEach((entry, index) => {
    if (!isObject(entry)) return;
    let id = typeof entry.id === "string" && entry.id !== "" ? entry.id : `diagram:restored-${index + 1}`;
    // A stated id wins over a restored one that happens to equal it.
    if (taken.has(id) || (entry.id !== id && stated.has(id))) id = newDiagramId();
    taken.add(id);
    const kind = isDiagramKind(entry.kind) ? entry.kind : defaultKind;
    const info = kindInfo(kind);
    const name = typeof entry.name === "string" ? entry.name : diagramTexts.untitled(info.label);
    const diagram: Diagram = {
      id,
      kind,
      name,
      description: typeof entry.description === "string" ? entry.description : info.description,
      source: typeof entry.source === "string" ? entry.source : info.starter,
      updatedAt: readTime(entry.updatedAt, now),
    };
    if (kind === "service_map") diagram.graph = readGraph(entry.graph, name);
    const remote = readRemote(entry.remote);
    if (remote) diagram.remote = remote;
    diagrams.push(diagram);
  });
  return diagrams;
}

/** A new diagram of a kind with the kind's starter. */
export function diagramOfKind(kind: string, now: Date = new Date()): Diagram {
  const info = kindInfo(kind);
  const name = diagramTexts.newName(info.label);
  const diagram: Diagram = { id: newDiagramId(), kind: info.kind, name, description: info.description, source: info.starter, updatedAt: now.toISOString() };
  if (info.kind === "service_map") diagram.graph = emptyMap(name);
  return diagram;
}

/** A new service map diagram named and described as its map. */
export function diagramOfMap(graph: ServiceMap, now: Date = new Date()): Diagram {
  return { id: newDiagramId(), kind: "service_map", name: graph.name, description: graph.description ?? "", source: "", graph, updatedAt: now.toISOString() };
}

/** A new service map holding the checkout starter, on one cloud or none. */
export function diagramOfStarterMap(provider?: CloudProvider, now: Date = new Date()): Diagram {
  return diagramOfMap(starterMap(provider), now);
}

export function duplicateOf(diagram: Diagram, now: Date = new Date()): Diagram {
  const copy: Diagram = { ...diagram, id: newDiagramId(), name: diagramTexts.copyName(diagram.name), updatedAt: now.toISOString() };
  delete copy.remote;
  if (diagram.graph) copy.graph = { ...diagram.graph, name: diagramTexts.copyName(diagram.graph.name) };
  return copy;
}

/** What "Copy" puts on the clipboard: the source, or the written map. */
export function copiedText(diagram: Diagram): string {
  return diagram.kind === "service_map" ? writeServiceMap(diagram.graph ?? emptyMap(diagram.name)) : diagram.source;
}

/** The content fields of a server record, as the browser keeps them. */
export function contentFromServer(server: ServerDiagram): Pick<Diagram, "kind" | "name" | "description" | "source" | "graph"> {
  const kind = isDiagramKind(server.kind) ? server.kind : defaultKind;
  const content: Pick<Diagram, "kind" | "name" | "description" | "source" | "graph"> = {
    kind,
    name: server.name,
    description: server.description,
    source: server.source,
  };
  if (kind === "service_map") {
    try {
      content.graph = readServiceMap(server.graphJson).map;
    } catch {
      // An unreadable map means none: an empty one named after the diagram, as in the browser.
      content.graph = emptyMap(server.name);
    }
  }
  return content;
}

/** A server diagram as a browser diagram under the given browser id. */
export function diagramFromServer(server: ServerDiagram, id: string, now: Date = new Date()): Diagram {
  return {
    id,
    ...contentFromServer(server),
    remote: { id: server.id, version: Number(server.version) },
    updatedAt: readTime(server.updatedAt, now),
  };
}

/** The record a save sends: Create without a remote id, Update with the version last seen. */
export function serverPayload(diagram: Diagram, organizationId: string, workspaceId: string): MessageInitShape<typeof DiagramSchema> {
  const isMap = diagram.kind === "service_map";
  return {
    id: diagram.remote?.id ?? "",
    organizationId,
    workspaceId,
    name: diagram.name,
    description: diagram.description,
    kind: diagram.kind,
    source: isMap ? "" : diagram.source,
    graphJson: isMap ? writeServiceMap(diagram.graph ?? emptyMap(diagram.name)) : "{}",
    version: BigInt(diagram.remote?.version ?? 0),
  };
}
