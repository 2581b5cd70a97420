// The tree of the workspace's collections as the server lists them: folders before requests in
// server order, request counts, search and filters, and the plan of a drag and drop.
import type { Collection, Folder, Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { protocolLabel, type ProtocolLabel } from "../requests/model/protocol";
import { moveTexts } from "./strings";

export interface TreeData {
  collections: readonly Collection[];
  /** Per collection id, in server order. */
  folders: ReadonlyMap<string, readonly Folder[]>;
  requests: ReadonlyMap<string, readonly Request[]>;
}

export interface FolderNode {
  kind: "folder";
  folder: Folder;
  folders: FolderNode[];
  requests: Request[];
  /** Requests inside, at any depth. */
  count: number;
}

export interface CollectionNode {
  kind: "collection";
  collection: Collection;
  folders: FolderNode[];
  requests: Request[];
  count: number;
}

/** Folders whose parent is not in the collection, and requests whose folder is not, sit at the top. */
export function buildTree(data: TreeData): CollectionNode[] {
  return data.collections.map((collection) => {
    const folders = data.folders.get(collection.id) ?? [];
    const requests = data.requests.get(collection.id) ?? [];
    const folderIds = new Set(folders.map((f) => f.id));
    const placed = new Set<string>();
    const build = (parentId: string): FolderNode[] =>
      folders
        .filter((f) => (parentId === "" ? f.parentId === "" || !folderIds.has(f.parentId) : f.parentId === parentId) && f.id !== parentId)
        .filter((f) => !placed.has(f.id) && (placed.add(f.id), true))
        .map((folder) => {
          const children = build(folder.id);
          const own = requests.filter((r) => r.folderId === folder.id);
          return { kind: "folder", folder, folders: children, requests: own, count: own.length + sum(children) };
        });
    const top = build("");
    const loose = requests.filter((r) => r.folderId === "" || !folderIds.has(r.folderId));
    return { kind: "collection", collection, folders: top, requests: loose, count: loose.length + sum(top) };
  });
}

/** The requests inside a tree item in the order the tree shows them (a request: itself). */
export function requestsUnder(tree: readonly CollectionNode[], item: { kind: "collection" | "folder" | "request"; id: string }): Request[] {
  const all = (node: CollectionNode | FolderNode): Request[] => [...node.folders.flatMap(all), ...node.requests];
  const find = (nodes: readonly FolderNode[]): FolderNode | undefined => {
    for (const node of nodes) {
      if (node.folder.id === item.id) return node;
      const inside = find(node.folders);
      if (inside) return inside;
    }
    return undefined;
  };
  for (const collection of tree) {
    if (item.kind === "collection" && collection.collection.id === item.id) return all(collection);
    if (item.kind === "folder") {
      const folder = find(collection.folders);
      if (folder) return all(folder);
    }
    if (item.kind === "request") {
      const request = all(collection).find((r) => r.id === item.id);
      if (request) return [request];
    }
  }
  return [];
}

function sum(nodes: readonly FolderNode[]): number {
  return nodes.reduce((total, node) => total + node.count, 0);
}

export type TreeFilter = "all" | "dirty" | "http" | "realtime";
export const treeFilters: readonly TreeFilter[] = ["all", "dirty", "http", "realtime"];
const realtime = new Set<ProtocolLabel>(["WebSocket", "Kafka", "MQTT", "RabbitMQ", "NATS"]);

/** What a request row shows: its unsaved draft's fields when there is one. */
export interface ShownRequest {
  name: string;
  method: string;
  url: string;
  protocol: ProtocolLabel;
}

export interface TreeView {
  search: string;
  filter: TreeFilter;
  dirty: ReadonlySet<string>;
  shown(request: Request): ShownRequest;
}

/** The tree with only what the search and the filter let through. */
export function visibleTree(tree: readonly CollectionNode[], view: TreeView): CollectionNode[] {
  const query = view.search.trim().toLowerCase();
  const matches = (text: string) => text.toLowerCase().includes(query);
  const passesFilter = (request: Request, shown: ShownRequest) =>
    view.filter === "all" ||
    (view.filter === "dirty" && view.dirty.has(request.id)) ||
    (view.filter === "http" && shown.protocol === "HTTP") ||
    (view.filter === "realtime" && realtime.has(shown.protocol));
  const requestShown = (request: Request, placeMatches: boolean) => {
    const shown = view.shown(request);
    const own = matches(`${shown.name} ${shown.method} ${shown.url} ${shown.protocol}`);
    return (query === "" || own || placeMatches) && passesFilter(request, shown);
  };
  const folderView = (node: FolderNode, placeMatches: boolean): FolderNode | null => {
    const nameMatches = matches(node.folder.name);
    const inside = placeMatches || (query !== "" && nameMatches);
    const folders = node.folders.map((child) => folderView(child, inside)).filter((child): child is FolderNode => child !== null);
    const requests = node.requests.filter((request) => requestShown(request, inside));
    if (!nameMatches && folders.length === 0 && requests.length === 0) return null;
    return { ...node, folders, requests };
  };
  return tree.flatMap((node) => {
    const nameMatches = query !== "" && matches(node.collection.name);
    const folders = node.folders.map((child) => folderView(child, nameMatches)).filter((child): child is FolderNode => child !== null);
    const requests = node.requests.filter((request) => requestShown(request, nameMatches));
    const shown = query === "" || nameMatches || folders.some((f) => matches(f.folder.name)) || folders.length > 0 || requests.length > 0;
    return shown ? [{ ...node, folders, requests }] : [];
  });
}

export function shownFromRequest(request: Pick<Request, "name" | "method" | "url" | "protocol">): ShownRequest {
  return { name: request.name, method: request.method, url: request.url, protocol: protocolLabel(request.protocol) };
}

// Drag and drop

export type DragItem = { kind: "request" | "folder"; id: string } | null;
export type DropTarget = { kind: "collection" | "folder"; id: string } | null;

export type MovePlan =
  | { refusal: string }
  | { kind: "request"; request: Request; collectionId: string; folderId: string }
  | { kind: "folder"; folder: Folder; collectionId: string; parentId: string };

export interface TreeIndex {
  requests: ReadonlyMap<string, Request>;
  folders: ReadonlyMap<string, Folder>;
}

export function treeIndex(data: TreeData): TreeIndex {
  const requests = new Map<string, Request>();
  const folders = new Map<string, Folder>();
  for (const list of data.requests.values()) for (const request of list) requests.set(request.id, request);
  for (const list of data.folders.values()) for (const folder of list) folders.set(folder.id, folder);
  return { requests, folders };
}

/** A refusal text, or where the item goes. Nothing is sent for a refusal. */
export function movePlan(item: DragItem, target: DropTarget, tree: TreeIndex): MovePlan {
  if (item === null) return { refusal: moveTexts.noItem };
  if (target === null) return { refusal: moveTexts.outside };
  const targetFolder = target.kind === "folder" ? tree.folders.get(target.id) : undefined;
  if (target.kind === "folder" && !targetFolder) return { refusal: moveTexts.outside };
  const collectionId = targetFolder ? targetFolder.collectionId : target.id;
  const folderId = targetFolder ? targetFolder.id : "";
  if (item.kind === "request") {
    const request = tree.requests.get(item.id);
    if (!request) return { refusal: moveTexts.requestNotFound };
    if (request.collectionId === collectionId && request.folderId === folderId) return { refusal: moveTexts.requestAlreadyThere };
    return { kind: "request", request, collectionId, folderId };
  }
  const folder = tree.folders.get(item.id);
  if (!folder) return { refusal: moveTexts.noItem };
  // The target, or any folder above it, being the dragged folder.
  const seen = new Set<string>();
  for (let at = targetFolder; at && !seen.has(at.id); at = tree.folders.get(at.parentId)) {
    if (at.id === folder.id) return { refusal: moveTexts.intoItself };
    seen.add(at.id);
  }
  if (folder.collectionId === collectionId && folder.parentId === folderId) return { refusal: moveTexts.folderAlreadyThere };
  return { kind: "folder", folder, collectionId, parentId: folderId };
}
