// What the workspace opens once its tree has loaded: the resource the address names (or a shared
// item's fragment), else the stored view, else the first collection and its first request.
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { draftFromRequest, protocolLabel, type RequestDraft } from "../requests/model";
import { editorTabFor } from "./editor/tabs";
import type { CollectionsState } from "./store";
import { openTexts, type ItemKind } from "./strings";
import { type CollectionNode, type FolderNode, type TreeData, buildTree, treeIndex } from "./tree";
import { type StoredView, defaultDirectoryTab } from "./viewState";

export interface Wanted {
  kind: string;
  id: string;
  tab: string;
}

export interface Opening {
  patch: Partial<CollectionsState>;
  /** A shared item opened: the line to say. */
  message: string | null;
}

/** "#share?id={id}&type={kind}" as the item it names. */
export function sharedItem(hash: string): { id: string; kind: ItemKind } | null {
  if (!hash.startsWith("#share?")) return null;
  const query = new URLSearchParams(hash.slice("#share?".length));
  const id = query.get("id") ?? "";
  const kind = query.get("type") ?? "";
  return id !== "" && (kind === "collection" || kind === "folder" || kind === "request") ? { id, kind } : null;
}

/** The collection and the folders above an item, for expanding. */
export function chainOf(data: TreeData, collectionId: string, folderId: string): string[] {
  const { folders } = treeIndex(data);
  const ids: string[] = [];
  const seen = new Set<string>();
  for (let id = folderId; id !== "" && !seen.has(id); id = folders.get(id)?.parentId ?? "") {
    seen.add(id);
    if (!folders.has(id)) break;
    ids.unshift(id);
  }
  return [collectionId, ...ids];
}

function firstRequest(tree: readonly CollectionNode[]): Request | undefined {
  const inFolder = (node: FolderNode): Request | undefined => node.folders.map(inFolder).find(Boolean) ?? node.requests[0];
  for (const collection of tree) {
    const found = collection.folders.map(inFolder).find(Boolean) ?? collection.requests[0];
    if (found) return found;
  }
  return undefined;
}

/** Drafts the workspace already holds stay as they are. */
export interface Held {
  drafts: Readonly<Record<string, RequestDraft>>;
  bases: Readonly<Record<string, Request>>;
}

export function openingFor(
  data: TreeData,
  view: StoredView,
  wanted: Wanted | null,
  shared: { id: string; kind: ItemKind } | null,
  held: Held = { drafts: {}, bases: {} },
): Opening {
  const index = treeIndex(data);
  const collections = new Map(data.collections.map((c) => [c.id, c]));
  const drafts: Record<string, RequestDraft> = { ...held.drafts };
  const bases: Record<string, Request> = { ...held.bases };
  const openTabs = view.openRequestIds.filter((id) => index.requests.has(id) || Object.hasOwn(held.drafts, id));
  const hold = (request: Request) => {
    if (!Object.hasOwn(drafts, request.id)) drafts[request.id] = draftFromRequest(request);
    if (!Object.hasOwn(bases, request.id)) bases[request.id] = request;
  };
  for (const id of openTabs) if (index.requests.has(id)) hold(index.requests.get(id)!);
  const nodes = new Set(view.openNodeIds.filter((id) => collections.has(id) || index.folders.has(id)));
  const patch: Partial<CollectionsState> = { openTabs, drafts, bases, directoryTab: view.directoryTab };

  const openRequest = (request: Request, tab: string | null) => {
    if (!openTabs.includes(request.id)) openTabs.push(request.id);
    hold(request);
    for (const id of chainOf(data, request.collectionId, request.folderId)) nodes.add(id);
    Object.assign(patch, {
      activeRequestId: request.id,
      activeTab: editorTabFor(protocolLabel(request.protocol), tab),
      selectedCollectionId: request.collectionId,
      selectedItem: null,
    });
  };
  const selectScope = (kind: "collection" | "folder", id: string, directoryTab: string) => {
    const folder = kind === "folder" ? index.folders.get(id) : undefined;
    const collectionId = folder ? folder.collectionId : id;
    for (const node of folder ? chainOf(data, collectionId, folder.parentId) : [collectionId]) nodes.add(node);
    Object.assign(patch, { selectedItem: { kind, id }, selectedCollectionId: collectionId, activeRequestId: null, directoryTab });
  };
  /** Opens what the address or the fragment names; false when it is not there. */
  const openNamed = (kind: string, id: string, tab: string): boolean | "skip" => {
    if (kind === "request") {
      const request = index.requests.get(id);
      if (!request) return false;
      openRequest(request, tab);
      return true;
    }
    if (kind === "collection" || kind === "folder") {
      const there = kind === "collection" ? collections.has(id) : index.folders.has(id);
      if (!there) return false;
      selectScope(kind, id, tab !== "" ? tab : defaultDirectoryTab);
      return true;
    }
    // Environments and runs are opened by their own panels.
    return "skip";
  };

  let message: string | null = null;
  let opened: boolean | "skip" = "skip";
  if (shared) {
    opened = openNamed(shared.kind, shared.id, "");
    if (opened === true) {
      const name =
        shared.kind === "request" ? index.requests.get(shared.id)!.name : shared.kind === "folder" ? index.folders.get(shared.id)!.name : collections.get(shared.id)!.name;
      message = openTexts.shared(shared.kind, name);
    }
    if (opened === false) patch.notFound = shared.kind;
  } else if (wanted) {
    opened = openNamed(wanted.kind, wanted.id, wanted.tab);
    if (opened === false) patch.notFound = wanted.kind;
  }

  if (opened === "skip") {
    const stored = openTabs.filter((id) => index.requests.has(id));
    const active = view.activeRequestId !== null && index.requests.has(view.activeRequestId) ? view.activeRequestId : stored[stored.length - 1];
    const scope = view.selectedScriptScope;
    if (active !== undefined) openRequest(index.requests.get(active)!, view.activeTab);
    else if (scope && (scope.kind === "collection" ? collections.has(scope.id) : index.folders.has(scope.id))) selectScope(scope.kind, scope.id, view.directoryTab);
    else if (view.selectedCollectionId !== null && collections.has(view.selectedCollectionId)) selectScope("collection", view.selectedCollectionId, view.directoryTab);
    else if (data.collections.length > 0) {
      const first = data.collections[0];
      nodes.add(first.id);
      patch.selectedCollectionId = first.id;
      const request = firstRequest(buildTree(data));
      if (request) openRequest(request, null);
      else Object.assign(patch, { selectedItem: { kind: "collection", id: first.id }, activeRequestId: null });
    }
  }
  patch.openNodes = [...nodes];
  return { patch, message };
}
