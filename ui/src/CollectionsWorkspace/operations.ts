// What the workspace asks the server to do: the server workspace made first, creating, renaming,
// moving and deleting, saving a request with the three-way merge and its retries, and updating
// collections and folders against the version they were loaded at.
import { create } from "@bufbuild/protobuf";
import type { QueryClient } from "@tanstack/react-query";
import {
  type Collection,
  CollectionSchema,
  type Folder,
  FolderSchema,
  type Request,
  RequestSchema,
} from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { type Resolutions, mergeObject } from "../disk/merge";
import { isDesktopHost } from "../host/host";
import { draftFromRequest, protocolNumber, type RequestDraft } from "../requests/model";
import { hasPermission } from "../server/auth/store";
import { conflictDetailOf } from "../server/errors";
import { quelvarClient, workspaceClient } from "../server/clients";
import { useShellStore } from "../shell/store";
import { fromServerWorkspace, localWorkspacePrefix } from "../shell/workspaces";
import { cachedTree, queryKeys, reloadCollection, reloadCollections } from "./data";
import { isDuplicateNameError, uniqueName } from "./names";
import { fieldLabelList, mergeRequest, mergedLabels, parsedSettings, requestFields, withFields } from "./requestMerge";
import {
  type Target,
  dropRequest,
  expandNodes,
  moveWorkspaceTo,
  putDraft,
  renameDraft,
  reportServerError,
  selectItem,
  setBase,
  setConflict,
  setStatus,
  useCollectionsStore,
} from "./store";
import { conflictTexts, createTexts, deleteTexts, moveTexts, operationTexts, saveTexts, updateTexts, type ItemKind } from "./strings";
import type { MovePlan } from "./tree";

export interface Context {
  client: QueryClient;
  organizationId: string;
  workspaceId: string;
}

export const writePermission = "quelvar:collections:write";
export const canWrite = (): boolean => hasPermission(writePermission);
export const clientName = (): string => (isDesktopHost() ? "desktop" : "web");

type Operation = keyof typeof operationTexts;
function report(operation: Operation, error: unknown): void {
  const [message, code] = operationTexts[operation];
  reportServerError(message, error, code);
}

const someoneOr = (name: string) => (name.trim() !== "" ? name : saveTexts.someone);

/** The server workspace of the current one, created first when it has none; null when that failed. */
export async function ensureServerWorkspace(context: Context): Promise<string | null> {
  if (!context.workspaceId.startsWith(localWorkspacePrefix)) return context.workspaceId;
  const [message, code] = operationTexts.ensureWorkspace;
  if (context.organizationId === "") {
    reportServerError(message, new Error(createTexts.organizationRequired), code);
    return null;
  }
  const shell = useShellStore.getState();
  const local = shell.workspaces.find((w) => w.id === context.workspaceId);
  try {
    const { workspace } = await workspaceClient().createWorkspace({
      organizationId: context.organizationId,
      name: local?.name.trim() || createTexts.defaultWorkspaceName,
      description: local?.description ?? "",
    });
    if (!workspace) throw new Error(createTexts.workspaceNotCreated);
    moveWorkspaceTo(workspace.id);
    shell.upsertWorkspace(fromServerWorkspace(workspace));
    shell.setActiveWorkspace(workspace.id);
    return workspace.id;
  } catch (error) {
    reportServerError(message, error, code);
    return null;
  }
}

// Creating

export async function createCollection(context: Context, typed: string): Promise<Collection | null> {
  if (!canWrite()) return null;
  const workspaceId = await ensureServerWorkspace(context);
  if (workspaceId === null) return null;
  const name = typed.trim() || createTexts.defaultCollectionName;
  const taken = cachedTree(context.client, context.organizationId, context.workspaceId).collections.map((c) => c.name);
  const send = (text: string) => quelvarClient().createCollection({ organizationId: context.organizationId, workspaceId, name: text, description: "" });
  try {
    let answer;
    try {
      answer = await send(uniqueName(name, taken));
    } catch (error) {
      if (!isDuplicateNameError(error)) throw error;
      answer = await send(uniqueName(`${name} ${Date.now()}`, taken));
    }
    const collection = answer.collection;
    if (!collection) return null;
    await reloadCollections(context.client, context.organizationId, workspaceId);
    selectItem({ kind: "collection", id: collection.id }, collection.id);
    expandNodes([collection.id]);
    setStatus(createTexts.collectionCreated, "success");
    return collection;
  } catch (error) {
    report("createCollection", error);
    return null;
  }
}

/** A folder under the collection or folder given. */
export async function createFolder(context: Context, collectionId: string, parentId: string): Promise<Folder | null> {
  if (!canWrite()) return null;
  const loaded = cachedTree(context.client, context.organizationId, context.workspaceId).folders.get(collectionId) ?? [];
  try {
    const { folder } = await quelvarClient().createFolder({
      organizationId: context.organizationId,
      collectionId,
      parentId,
      name: createTexts.defaultFolderName,
      sortOrder: loaded.length + 1,
    });
    await reloadCollection(context.client, collectionId);
    expandNodes(parentId === "" ? [collectionId] : [collectionId, parentId]);
    setStatus(createTexts.folderCreated, "success");
    return folder ?? null;
  } catch (error) {
    report("createFolder", error);
    return null;
  }
}

// Saving a request

export function requestOf(draft: RequestDraft, base: Request | undefined, target: Target | undefined, organizationId: string): Request {
  const fields = {
    id: base?.id ?? "",
    organizationId: base?.organizationId || organizationId,
    collectionId: base?.collectionId ?? target?.collectionId ?? "",
    folderId: base?.folderId ?? target?.folderId ?? "",
    protocol: protocolNumber(draft.protocol),
    name: draft.name,
    method: draft.method,
    url: draft.url,
    body: draft.body,
    docsMarkdown: draft.docsMarkdown,
    settingsJson: draft.settingsJson.trim() === "" ? "{}" : draft.settingsJson,
    sortOrder: base?.sortOrder ?? 0,
  };
  return base ? create(RequestSchema, { ...base, ...fields }) : create(RequestSchema, fields);
}

interface Saved {
  saved: Request;
  /** Theirs, when the save merged with another user's version. */
  mergedWith: Request | null;
}

const maxMergeRetries = 2;

/**
 * Sends `mine` against `expected`; on the conflict error merges base, mine and theirs and sends
 * again against theirs' version, at most twice. Stops with the conflict dialog when fields clash.
 */
async function send(
  id: string,
  mine: Request,
  expected: bigint,
  base: Request | undefined,
  resolutions: Resolutions,
  operation: Operation = "save",
): Promise<Saved | null> {
  let attempt = mine;
  let against = expected;
  let from = base;
  let mergedWith: Request | null = null;
  for (let conflicts = 0; ; ) {
    try {
      const { request } = await quelvarClient().saveRequest({ request: attempt, expectedVersion: against, client: clientName() });
      if (!request) throw new Error(saveTexts.failed);
      return { saved: request, mergedWith };
    } catch (error) {
      const theirs = conflictDetailOf(error, RequestSchema);
      // A conflict without the stored record is a failed save, never a merge.
      if (!theirs || !from || conflicts >= maxMergeRetries) {
        report(operation, error);
        return null;
      }
      conflicts += 1;
      const merged = mergeRequest(requestFields(from), requestFields(attempt), requestFields(theirs), resolutions);
      if (merged.conflicts.length > 0) {
        setConflict(id, { base: from, mine: attempt, theirs, conflicts: merged.conflicts, resolutions: {} });
        setStatus(saveTexts.changedMeanwhile(someoneOr(theirs.updatedByName)), "error", false);
        return null;
      }
      attempt = withFields(theirs, merged.fields);
      against = theirs.version;
      from = theirs;
      mergedWith = theirs;
    }
  }
}

const pending = new Map<string, Promise<unknown>>();

/** One save at a time per request: a second waits for the first. */
function serialised<T>(id: string, work: () => Promise<T>): Promise<T> {
  const before = pending.get(id) ?? Promise.resolve();
  const next = before.then(work, work);
  pending.set(id, next);
  void next.finally(() => {
    if (pending.get(id) === next) pending.delete(id);
  });
  return next;
}

function finishSave(context: Context, id: string, savedFrom: RequestDraft | undefined, result: Saved, firstBase: Request | undefined, message?: string): void {
  const { saved, mergedWith } = result;
  renameDraft(id, saved.id);
  const state = useCollectionsStore.getState();
  const current = state.drafts[saved.id];
  // Typing that went on during the save stays a draft of its own.
  if (current === undefined || current === savedFrom || !state.dirty[saved.id]) putDraft(draftFromRequest(saved), false);
  else putDraft({ ...current, id: saved.id }, true);
  setBase(saved.id, saved);
  setConflict(saved.id, null);
  const previous = firstBase?.collectionId;
  void reloadCollection(context.client, saved.collectionId);
  if (previous && previous !== saved.collectionId) void reloadCollection(context.client, previous);
  if (message) setStatus(message, "success");
  else if (mergedWith && firstBase) setStatus(saveTexts.merged(someoneOr(mergedWith.updatedByName), mergedLabels(requestFields(firstBase), requestFields(mergedWith))), "success");
  else setStatus(saveTexts.saved, "success");
}

/** The Save action: the draft against its base's version (0 for a new request). */
export function saveRequest(context: Context, id: string): Promise<boolean> {
  return serialised(id, async () => {
    if (!canWrite()) return false;
    const state = useCollectionsStore.getState();
    const draft = state.drafts[id];
    if (!draft) return false;
    const base = state.bases[id];
    const mine = requestOf(draft, base, state.targets[id], context.organizationId);
    const result = await send(id, mine, base?.version ?? 0n, base, {});
    if (!result) return false;
    finishSave(context, id, draft, result, base);
    return true;
  });
}

/** The conflict dialog's answers: every field chosen, or all of mine, sent against theirs. */
export function saveResolved(context: Context, id: string, choice: { resolutions: Resolutions } | "mine"): Promise<boolean> {
  return serialised(id, async () => {
    const waiting = useCollectionsStore.getState().conflicts[id];
    if (!waiting || !canWrite()) return false;
    const { base, mine, theirs } = waiting;
    let attempt = mine;
    let resolutions: Resolutions = {};
    if (choice !== "mine") {
      resolutions = choice.resolutions;
      const merged = mergeRequest(requestFields(base), requestFields(mine), requestFields(theirs), resolutions);
      if (merged.conflicts.length > 0) return false;
      attempt = withFields(theirs, merged.fields);
    } else {
      attempt = create(RequestSchema, { ...mine, version: theirs.version });
    }
    const draft = useCollectionsStore.getState().drafts[id];
    const result = await send(id, attempt, theirs.version, theirs, resolutions);
    if (!result) return false;
    finishSave(context, id, draft, { saved: result.saved, mergedWith: result.mergedWith ?? theirs }, base);
    return true;
  });
}

/** "Reload theirs": the edits go, the stored version is opened. */
export function reloadTheirs(id: string): void {
  const waiting = useCollectionsStore.getState().conflicts[id];
  if (!waiting) return;
  putDraft(draftFromRequest(waiting.theirs), false);
  setBase(id, waiting.theirs);
  setConflict(id, null);
  setStatus(conflictTexts.reloaded(someoneOr(waiting.theirs.updatedByName)), "info");
}

// Updating collections and folders

type ScopeRecord = Collection | Folder;

function scopeFields(record: ScopeRecord): Record<string, unknown> {
  const settings = parsedSettings(record.settingsJson);
  if (record.$typeName === "movrane.quelvar.v1.Collection") return { name: record.name, description: record.description, settings };
  return { name: record.name, location: [record.collectionId, record.parentId], settings };
}

function withScopeFields<T extends ScopeRecord>(record: T, fields: Record<string, unknown>): T {
  const next = { ...record, name: String(fields.name ?? record.name), settingsJson: JSON.stringify(fields.settings ?? {}) } as T;
  if ("description" in fields) (next as Collection).description = String(fields.description ?? "");
  if (Array.isArray(fields.location)) Object.assign(next, { collectionId: String(fields.location[0]), parentId: String(fields.location[1]) });
  return next;
}

/**
 * Sends a change of a collection or folder against the version it was loaded at; on the conflict
 * error the stored record is merged with the change and sent again, or the clash is reported.
 */
export async function updateScope<T extends ScopeRecord>(context: Context, loaded: T, change: Partial<T>, done: string): Promise<T | null> {
  if (!canWrite()) return null;
  const kind = loaded.$typeName === "movrane.quelvar.v1.Collection" ? "collection" : "folder";
  const operation: Operation = kind === "collection" ? "updateCollection" : done === moveTexts.folderMoved ? "moveFolder" : "updateFolder";
  const call = (record: T, expectedVersion: bigint) =>
    kind === "collection"
      ? quelvarClient().updateCollection({ collection: record as Collection, expectedVersion }).then((a) => a.collection as T | undefined)
      : quelvarClient().updateFolder({ folder: record as Folder, expectedVersion }).then((a) => a.folder as T | undefined);
  const mine = { ...loaded, ...change } as T;
  const reload = async (record: T | undefined) => {
    if (kind === "collection") await reloadCollections(context.client, context.organizationId, context.workspaceId);
    else {
      await reloadCollection(context.client, loaded.$typeName === "movrane.quelvar.v1.Folder" ? (loaded as Folder).collectionId : "");
      if (record && (record as Folder).collectionId !== (loaded as Folder).collectionId) await reloadCollection(context.client, (record as Folder).collectionId);
    }
  };
  try {
    let saved: T | undefined;
    try {
      saved = await call(mine, loaded.version);
    } catch (error) {
      const theirs = conflictDetailOf(error, (kind === "collection" ? CollectionSchema : FolderSchema) as typeof CollectionSchema) as T | undefined;
      if (!theirs) throw error;
      const merged = mergeObject(scopeFields(loaded), scopeFields(mine), scopeFields(theirs), { entity: kind, id: loaded.id, name: mine.name });
      if (merged.conflicts.length > 0) {
        const labels = fieldLabelList(merged.conflicts.map((c) => c.field.split("."))).join(", ");
        setStatus(updateTexts.conflict(someoneOr(theirs.updatedByName), kind, labels), "error", false);
        await reload(theirs);
        return null;
      }
      saved = await call(withScopeFields(theirs, merged.value as Record<string, unknown>), theirs.version);
    }
    await reload(saved);
    setStatus(done, "success");
    return saved ?? null;
  } catch (error) {
    report(operation, error);
    await reload(undefined);
    return null;
  }
}

// Renaming, moving, deleting

export interface TreeItem {
  kind: ItemKind;
  id: string;
}

function findRecord(context: Context, item: TreeItem): Collection | Folder | Request | undefined {
  const tree = cachedTree(context.client, context.organizationId, context.workspaceId);
  if (item.kind === "collection") return tree.collections.find((c) => c.id === item.id);
  const lists = item.kind === "folder" ? [...tree.folders.values()] : [...tree.requests.values()];
  for (const list of lists) {
    const found = (list as Array<Folder | Request>).find((r) => r.id === item.id);
    if (found) return found;
  }
  return undefined;
}

/** Collections and folders are updated at once (a blank name sends nothing); a request's draft takes the name. */
export async function renameItem(context: Context, item: TreeItem, typed: string): Promise<void> {
  const name = typed.trim();
  if (name === "" || !canWrite()) return;
  if (item.kind === "request") {
    const state = useCollectionsStore.getState();
    const record = findRecord(context, item) as Request | undefined;
    const draft = state.drafts[item.id] ?? (record ? draftFromRequest(record) : undefined);
    if (!draft) return;
    if (record && !state.bases[item.id]) setBase(item.id, record);
    putDraft({ ...draft, name }, true);
    return;
  }
  const record = findRecord(context, item) as Collection | Folder | undefined;
  if (!record) return;
  await updateScope(context, record, { name } as Partial<typeof record>, item.kind === "collection" ? updateTexts.collectionUpdated : updateTexts.folderUpdated);
}

export async function deleteItem(context: Context, item: TreeItem): Promise<boolean> {
  if (!canWrite()) return false;
  const record = findRecord(context, item);
  const operation: Operation = item.kind === "collection" ? "deleteCollection" : item.kind === "folder" ? "deleteFolder" : "deleteRequest";
  try {
    if (item.kind === "collection") await quelvarClient().deleteCollection({ id: item.id });
    else if (item.kind === "folder") await quelvarClient().deleteFolder({ id: item.id });
    else await quelvarClient().deleteRequest({ id: item.id });
  } catch (error) {
    report(operation, error);
    return false;
  }
  if (item.kind === "request") dropRequest(item.id);
  if (item.kind === "collection") {
    await reloadCollections(context.client, context.organizationId, context.workspaceId);
    for (const id of useCollectionsStore.getState().openTabs) {
      const base = useCollectionsStore.getState().bases[id];
      if (base?.collectionId === item.id) dropRequest(id);
    }
  } else {
    const collectionId = record ? ("collectionId" in record ? record.collectionId : "") : "";
    await reloadCollection(context.client, collectionId);
  }
  void context.client.invalidateQueries({ queryKey: queryKeys.trash(context.organizationId, context.workspaceId) });
  setStatus(deleteTexts.done[item.kind], "success");
  return true;
}

/** A planned drop: the request saved with the merge rule, or the folder updated. */
export async function performMove(context: Context, plan: MovePlan): Promise<void> {
  if ("refusal" in plan) {
    setStatus(plan.refusal, "info");
    return;
  }
  if (!canWrite()) return;
  if (plan.kind === "folder") {
    await updateScope(context, plan.folder, { collectionId: plan.collectionId, parentId: plan.parentId }, moveTexts.folderMoved);
    return;
  }
  const stored = plan.request;
  await serialised(stored.id, async () => {
    const base = useCollectionsStore.getState().bases[stored.id] ?? stored;
    const mine = create(RequestSchema, { ...base, collectionId: plan.collectionId, folderId: plan.folderId });
    const state = useCollectionsStore.getState();
    const draft = state.drafts[stored.id];
    const result = await send(stored.id, mine, base.version, base, {}, "moveRequest");
    if (!result) return;
    // A move leaves unsaved edits of the request as they are.
    if (draft && state.dirty[stored.id]) {
      setBase(stored.id, result.saved);
      void reloadCollection(context.client, base.collectionId);
      void reloadCollection(context.client, result.saved.collectionId);
      setStatus(moveTexts.requestMoved, "success");
    } else {
      finishSave(context, stored.id, draft, result, base, moveTexts.requestMoved);
    }
  });
}
