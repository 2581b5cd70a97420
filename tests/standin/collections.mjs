// The stand-in's collection tree: collections, folders and requests whose every write records the
// caller (version, updated_by, updated_by_name), the Trash, request revisions, environment lists,
// and a second account "Bea" for concurrent edits. A test steers it through `state`.
import { randomUUID } from "node:crypto";
import { connect, protobuf } from "./deps.mjs";
import { messageSchema } from "./proto.mjs";
import { conflict, demoAccount } from "./handlers.mjs";

const { Code, ConnectError } = connect;
const trashDays = 30;
const dayMs = 86_400_000;

export const beaAccount = { id: "user-bea", email: "bea@quelvar.example", password: "bea-password", displayName: "Bea" };
export const duplicateCollectionMessage = 'duplicate key value violates unique constraint "collections_org_name_key"';

/** Adds this module's state to a fresh state; the seeded one also gets Bea's account. */
export function seedCollectionState(state, seed = true) {
  Object.assign(state, {
    folders: new Map(),
    /** Trash entries: {item (the TrashItem), records: {collections, folders, requests}, movedRequests}. */
    trash: [],
    /** Request id -> revisions, oldest first: {revision, request}. */
    revisions: new Map(),
    environmentGroups: [],
    environments: [],
  });
  if (seed && !state.accounts.some((a) => a.id === beaAccount.id)) state.accounts.push({ ...beaAccount });
}

function now() {
  return new Date().toISOString();
}

const schema = (name) => messageSchema(`movrane.quelvar.v1.${name}`);

/** The caller's account: its session's, or the demo user's for a token set through /__standin/token. */
export function callerOf(state, context) {
  const header = context.requestHeader.get("authorization") ?? "";
  const token = header.startsWith("Bearer ") ? header.slice(7) : "";
  if (!state.tokens.has(token)) throw new ConnectError("Sign in first.", Code.Unauthenticated);
  const session = state.identity?.sessions?.get(token);
  return state.accounts.find((a) => a.id === session?.accountId) ?? state.accounts.find((a) => a.id === demoAccount.id) ?? demoAccount;
}

function written(name, fields, caller, previousVersion) {
  return protobuf.create(schema(name), {
    ...fields,
    version: (previousVersion ?? 0n) + 1n,
    updatedBy: caller.id,
    updatedByName: caller.displayName,
    updatedAt: now(),
  });
}

function notFound(what) {
  return new ConnectError(`${what} was not found.`, Code.NotFound);
}

function settingsOf(text) {
  try {
    const value = JSON.parse(text || "{}");
    return value && typeof value === "object" && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

/** The fields a save changed, in the server's names; settings by their first key. */
export function changedFields(before, after) {
  if (!before) return [];
  const fields = [];
  const pairs = [
    ["name", before.name, after.name],
    ["method", before.method, after.method],
    ["url", before.url, after.url],
    ["protocol", before.protocol, after.protocol],
    ["body", before.body, after.body],
    ["docs_markdown", before.docsMarkdown, after.docsMarkdown],
    ["location", `${before.collectionId}/${before.folderId}`, `${after.collectionId}/${after.folderId}`],
    ["sort_order", before.sortOrder, after.sortOrder],
  ];
  for (const [name, a, b] of pairs) if (a !== b) fields.push(name);
  const [was, is] = [settingsOf(before.settingsJson), settingsOf(after.settingsJson)];
  for (const key of [...new Set([...Object.keys(was), ...Object.keys(is)])]) {
    if (JSON.stringify(was[key]) !== JSON.stringify(is[key])) fields.push(`settings.${key}`);
  }
  return fields;
}

function folderSubtree(state, folderId) {
  const ids = new Set([folderId]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const folder of state.folders.values()) {
      if (!ids.has(folder.id) && ids.has(folder.parentId)) {
        ids.add(folder.id);
        grew = true;
      }
    }
  }
  return ids;
}

/** The handlers with the tree's methods put into QuelvarService (replacing the plain ones). */
export function withCollectionHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  const caller = (context) => callerOf(state, context);

  function recordRevision(request, previous, client, restoredFrom = 0n) {
    const list = state.revisions.get(request.id) ?? [];
    const revision = protobuf.create(schema("RequestRevision"), {
      requestId: request.id, version: request.version, actorId: request.updatedBy, actorName: request.updatedByName,
      client, changedFields: changedFields(previous, request), createdAt: request.updatedAt, restoredFrom,
    });
    list.push({ revision, request });
    state.revisions.set(request.id, list);
  }

  function trashEntry(kind, record, caller, itemCount, records, movedRequests = []) {
    const deletedAt = new Date();
    const collection = state.collections.get(record.collectionId ?? record.id);
    const item = protobuf.create(schema("TrashItem"), {
      id: randomUUID(), kind, objectId: record.id, name: record.name,
      collectionId: kind === "collection" ? record.id : record.collectionId,
      collectionName: collection?.name ?? record.name,
      folderId: kind === "request" ? record.folderId : kind === "folder" ? record.parentId : "",
      itemCount, deletedBy: caller.id, deletedByName: caller.displayName,
      deletedAt: deletedAt.toISOString(), expiresAt: new Date(deletedAt.getTime() + trashDays * dayMs).toISOString(),
    });
    // The workspace of an item is its collection's, kept for ListTrash once the collection is gone.
    state.trash.unshift({ item, workspaceId: collection?.workspaceId ?? "", organizationId: collection?.organizationId ?? "", records, movedRequests });
  }

  /** A collection or folder written over the stored one, from the version the caller loaded. */
  function updateVersioned(name, records, incoming, expectedVersion, who) {
    const stored = records.get(incoming?.id ?? "");
    if (!stored) throw notFound(`The ${name.toLowerCase()}`);
    if (expectedVersion !== stored.version) throw conflict(`movrane.quelvar.v1.${name}`, stored);
    const record = written(name, { ...stored, ...incoming, id: stored.id, createdAt: stored.createdAt }, who, stored.version);
    records.set(record.id, record);
    return { record, stored };
  }

  const tree = {
    listCollections(req, context) {
      caller(context);
      const collections = [...state.collections.values()].filter(
        (c) => c.organizationId === req.organizationId && (req.workspaceId === "" || c.workspaceId === req.workspaceId),
      );
      return { collections };
    },
    createCollection(req, context) {
      const who = caller(context);
      const taken = [...state.collections.values()].some((c) => c.organizationId === req.organizationId && c.name.toLowerCase() === req.name.toLowerCase());
      if (taken) throw new ConnectError(duplicateCollectionMessage, Code.AlreadyExists);
      const collection = written("Collection", {
        id: randomUUID(), organizationId: req.organizationId, workspaceId: req.workspaceId, name: req.name,
        description: req.description, createdAt: now(),
      }, who);
      state.collections.set(collection.id, collection);
      return { collection };
    },
    updateCollection(req, context) {
      const { record: collection } = updateVersioned("Collection", state.collections, req.collection, req.expectedVersion, caller(context));
      return { collection };
    },
    deleteCollection(req, context) {
      const who = caller(context);
      const stored = state.collections.get(req.id);
      if (!stored) throw notFound("The collection");
      const folders = [...state.folders.values()].filter((f) => f.collectionId === stored.id);
      const requests = [...state.requests.values()].filter((r) => r.collectionId === stored.id);
      trashEntry("collection", stored, who, 1 + folders.length + requests.length, { collections: [stored], folders, requests });
      state.collections.delete(stored.id);
      for (const f of folders) state.folders.delete(f.id);
      for (const r of requests) state.requests.delete(r.id);
      return {};
    },
    listFolders(req, context) {
      caller(context);
      const folders = [...state.folders.values()].filter((f) => f.collectionId === req.collectionId);
      return { folders: folders.sort((a, b) => a.sortOrder - b.sortOrder) };
    },
    createFolder(req, context) {
      const who = caller(context);
      if (!state.collections.has(req.collectionId)) throw notFound("The collection");
      const folder = written("Folder", {
        id: req.id || randomUUID(), organizationId: req.organizationId, collectionId: req.collectionId,
        parentId: req.parentId, name: req.name, sortOrder: req.sortOrder, createdAt: now(),
      }, who);
      state.folders.set(folder.id, folder);
      return { folder };
    },
    updateFolder(req, context) {
      const { record: folder, stored } = updateVersioned("Folder", state.folders, req.folder, req.expectedVersion, caller(context));
      // A folder moved to another collection takes what is inside it along.
      if (folder.collectionId !== stored.collectionId) {
        const ids = folderSubtree(state, folder.id);
        for (const id of ids) {
          const inner = state.folders.get(id);
          if (id !== folder.id && inner) state.folders.set(id, { ...inner, collectionId: folder.collectionId });
        }
        for (const request of state.requests.values()) {
          if (ids.has(request.folderId)) state.requests.set(request.id, { ...request, collectionId: folder.collectionId });
        }
      }
      return { folder };
    },
    deleteFolder(req, context) {
      const who = caller(context);
      const stored = state.folders.get(req.id);
      if (!stored) throw notFound("The folder");
      const ids = folderSubtree(state, stored.id);
      const folders = [...ids].map((id) => state.folders.get(id));
      // Requests inside move to the top; restoring the folder puts them back.
      const moved = [];
      for (const request of [...state.requests.values()].filter((r) => ids.has(r.folderId))) {
        moved.push({ id: request.id, folderId: request.folderId });
        state.requests.set(request.id, written("Request", { ...request, folderId: "" }, who, request.version));
      }
      trashEntry("folder", stored, who, folders.length, { collections: [], folders, requests: [] }, moved);
      for (const id of ids) state.folders.delete(id);
      return {};
    },
    getRequest(req, context) {
      caller(context);
      const request = state.requests.get(req.id);
      if (!request) throw notFound("The request");
      return { request };
    },
    listRequests(req, context) {
      caller(context);
      const requests = [...state.requests.values()].filter((r) => r.collectionId === req.collectionId);
      return { requests: requests.sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0)) };
    },
    saveRequest(req, context) {
      const who = caller(context);
      const incoming = req.request;
      if (!incoming) throw new ConnectError("A request to save is needed.", Code.InvalidArgument);
      const id = incoming.id || randomUUID();
      const stored = state.requests.get(id);
      if (stored && req.expectedVersion !== stored.version) throw conflict("movrane.quelvar.v1.Request", stored);
      const request = written("Request", { ...incoming, id, createdAt: stored?.createdAt ?? now() }, who, stored?.version);
      state.requests.set(id, request);
      recordRevision(request, stored, req.client);
      return { request };
    },
    deleteRequest(req, context) {
      const who = caller(context);
      const stored = state.requests.get(req.id);
      if (!stored) throw notFound("The request");
      trashEntry("request", stored, who, 1, { collections: [], folders: [], requests: [stored] });
      state.requests.delete(stored.id);
      return {};
    },
    listTrash(req, context) {
      caller(context);
      const items = state.trash
        .filter((entry) => entry.organizationId === req.organizationId && (req.workspaceId === "" || entry.workspaceId === req.workspaceId))
        .map((entry) => entry.item);
      return { items };
    },
    restoreTrashItem(req, context) {
      const who = caller(context);
      const at = state.trash.findIndex((entry) => entry.item.id === req.id);
      if (at < 0) throw notFound("The trash item");
      const entry = state.trash[at];
      const { item, records } = entry;
      if (item.kind !== "collection" && !state.collections.has(item.collectionId)) {
        throw new ConnectError("Its collection is in the Trash; restore the collection first.", Code.FailedPrecondition);
      }
      let relocated = false;
      for (const collection of records.collections) state.collections.set(collection.id, collection);
      const restoredFolders = new Set(records.folders.map((f) => f.id));
      for (const folder of records.folders) {
        const parentGone = folder.parentId !== "" && !state.folders.has(folder.parentId) && !restoredFolders.has(folder.parentId);
        if (parentGone) relocated = true;
        state.folders.set(folder.id, parentGone ? written("Folder", { ...folder, parentId: "" }, who, folder.version) : folder);
      }
      for (const request of records.requests) {
        const folderGone = request.folderId !== "" && !state.folders.has(request.folderId);
        if (folderGone) relocated = true;
        state.requests.set(request.id, folderGone ? written("Request", { ...request, folderId: "" }, who, request.version) : request);
      }
      for (const { id, folderId } of entry.movedRequests) {
        const request = state.requests.get(id);
        if (request && request.folderId === "") state.requests.set(id, written("Request", { ...request, folderId }, who, request.version));
      }
      state.trash.splice(at, 1);
      return { kind: item.kind, objectId: item.objectId, name: item.name, collectionId: item.collectionId, relocated };
    },
    deleteTrashItem(req, context) {
      caller(context);
      const at = state.trash.findIndex((entry) => entry.item.id === req.id);
      if (at < 0) throw notFound("The trash item");
      state.trash.splice(at, 1);
      return {};
    },
    listRequestRevisions(req, context) {
      caller(context);
      const size = req.pageSize > 0 ? req.pageSize : 50;
      const older = (state.revisions.get(req.requestId) ?? []).filter((r) => req.beforeVersion <= 0n || r.revision.version < req.beforeVersion);
      return { revisions: older.map((r) => r.revision).reverse().slice(0, size) };
    },
    getRequestRevision(req, context) {
      caller(context);
      const found = (state.revisions.get(req.requestId) ?? []).find((r) => r.revision.version === req.version);
      if (!found) throw notFound("That version");
      return { revision: found.revision, request: found.request };
    },
    restoreRequestRevision(req, context) {
      const who = caller(context);
      const stored = state.requests.get(req.requestId);
      if (!stored) throw notFound("The request");
      if (req.expectedVersion !== stored.version) throw conflict("movrane.quelvar.v1.Request", stored);
      const found = (state.revisions.get(req.requestId) ?? []).find((r) => r.revision.version === req.version);
      if (!found) throw notFound("That version");
      const request = written("Request", { ...found.request, createdAt: stored.createdAt }, who, stored.version);
      state.requests.set(request.id, request);
      recordRevision(request, stored, req.client, req.version);
      return { request };
    },
    listEnvironmentGroups(req, context) {
      caller(context);
      return { groups: state.environmentGroups.filter((g) => g.organizationId === req.organizationId && (req.workspaceId === "" || g.workspaceId === req.workspaceId)) };
    },
    listEnvironments(req, context) {
      caller(context);
      const environments = state.environments.filter(
        (e) => e.organizationId === req.organizationId && (req.groupId === "" || e.groupId === req.groupId) && (req.workspaceId === "" || e.workspaceId === req.workspaceId),
      );
      return { environments };
    },
  };
  return { ...handlers, [name]: { ...handlers[name], ...tree } };
}

/** A signed-in token of the account named by id, e-mail or display name (a session of its own). */
export function tokenFor(state, user) {
  const key = String(user).trim().toLowerCase();
  const account = state.accounts.find((a) => [a.id, a.email, a.displayName].some((v) => String(v).toLowerCase() === key));
  if (!account) throw new Error(`no account ${user}`);
  const token = `as-${account.id}-${randomUUID()}`;
  state.tokens.add(token);
  state.identity.sessions.set(token, { accountId: account.id, organizationId: state.organizations[0]?.id ?? "" });
  return token;
}
