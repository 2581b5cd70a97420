// The stand-in's collaboration methods: a change log written by every tree write with its actor
// (ListChanges pages, WatchChanges as a stream of it), presence, request comments and share links.
// A test steers it through `state` and the control routes below `/__standin/collaboration/`.
import { randomBytes, randomUUID } from "node:crypto";
import { EventEmitter } from "node:events";
import { connect } from "./deps.mjs";
import { callerOf } from "./collections.mjs";

const { Code, ConnectError } = connect;
const defaultPageSize = 100;
export const maxCommentLength = 5000;

export function seedCollaborationState(state) {
  Object.assign(state, {
    /** Log entries, oldest first: {seq, workspaceId, change}; a cursor is the seq as text. */
    changes: [],
    changeSeq: 0,
    /** Changes per ListChanges page and per stream message. */
    changePageSize: defaultPageSize,
    /** WatchChanges switch: null, {end: "at-once"} (no message at all) or {end: "after", delayMs}. */
    changeStream: null,
    /** Session id -> PresenceEntry fields; `planted` ones come from the control route. */
    presence: new Map(),
    heartbeatSeconds: 20,
    comments: [],
    /** The token CreateRequestShareLink hands out next (random when null). */
    shareToken: null,
  });
}

const now = () => new Date().toISOString();

/** What each write method changed: [kind, record or id, deleted] from the request, the answer and the record before. */
const writes = {
  createCollection: (_req, a) => [["collection", a.collection]],
  updateCollection: (_req, a) => [["collection", a.collection]],
  deleteCollection: (_req, _a, before) => [["collection", before, true]],
  createFolder: (_req, a) => [["folder", a.folder]],
  updateFolder: (_req, a, before) => moved("folder", a.folder, before),
  deleteFolder: (_req, _a, before) => [["folder", before, true]],
  saveRequest: (_req, a, before) => moved("request", a.request, before),
  deleteRequest: (_req, _a, before) => [["request", before, true]],
  restoreRequestRevision: (_req, a) => [["request", a.request]],
  restoreTrashItem: (_req, a) => [[a.kind, { id: a.objectId, collectionId: a.kind === "collection" ? a.objectId : a.collectionId }]],
};

/** A record that moved to another collection changes both. */
function moved(kind, record, before) {
  const list = [[kind, record]];
  if (before && before.collectionId !== record.collectionId) list.push([kind, { ...before, id: record.id }, false, true]);
  return list;
}

function beforeOf(state, method, req) {
  if (method === "deleteCollection") return state.collections.get(req.id);
  if (method === "deleteFolder") return state.folders.get(req.id);
  if (method === "deleteRequest") return state.requests.get(req.id);
  if (method === "updateFolder") return state.folders.get(req.folder?.id ?? "");
  if (method === "saveRequest") return state.requests.get(req.request?.id ?? "");
  return undefined;
}

/** The handlers with the change log written after every tree write, and this file's methods. */
export function withCollaborationHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  const service = handlers[name];
  const events = new EventEmitter();
  events.setMaxListeners(0);
  const caller = (context) => callerOf(state, context);

  function workspaceOf(kind, record) {
    const collectionId = kind === "collection" ? record.id : record.collectionId;
    return state.collections.get(collectionId)?.workspaceId ?? record.workspaceId ?? "";
  }

  function log(entries, who) {
    for (const [kind, record, deleted = false, formerPlace = false] of entries) {
      if (!record) continue;
      state.changeSeq += 1;
      const collectionId = kind === "collection" ? record.id : record.collectionId;
      state.changes.push({
        seq: state.changeSeq,
        workspaceId: workspaceOf(kind, record),
        change: {
          cursor: String(state.changeSeq), kind, objectId: record.id, action: deleted ? "deleted" : formerPlace ? "moved" : "saved",
          version: deleted ? 0n : (record.version ?? 0n), at: now(), collectionId, deleted, actorId: who.id, actorName: who.displayName,
        },
      });
    }
    events.emit("change");
  }

  const logged = {};
  for (const [method, changed] of Object.entries(writes)) {
    const inner = service[method];
    if (!inner) continue;
    logged[method] = async (req, context) => {
      const before = beforeOf(state, method, req);
      const answer = await inner(req, context);
      log(changed(req, answer, before), caller(context));
      return answer;
    };
  }

  /** One page after `cursor`: an empty or unknown cursor starts from now with a reset. */
  function page(workspaceId, cursor) {
    const head = String(state.changeSeq);
    const after = /^\d+$/.test(cursor) ? Number(cursor) : NaN;
    const first = state.changes[0]?.seq ?? state.changeSeq + 1;
    if (!Number.isFinite(after) || after > state.changeSeq || after < first - 1) {
      return { changes: [], nextCursor: head, reset: true, hasMore: false };
    }
    const later = state.changes.filter((e) => e.seq > after);
    const taken = later.slice(0, Math.max(1, state.changePageSize));
    const ours = taken.filter((e) => e.workspaceId === workspaceId).map((e) => e.change);
    const last = taken.length > 0 ? String(taken[taken.length - 1].seq) : String(after);
    return { changes: ours, nextCursor: last, reset: false, hasMore: later.length > taken.length };
  }

  function nextEvent(signal, ms) {
    return new Promise((resolve) => {
      const done = (why) => {
        events.off("change", onChange);
        signal.removeEventListener("abort", onAbort);
        clearTimeout(timer);
        resolve(why);
      };
      const onChange = () => done("change");
      const onAbort = () => done("abort");
      const timer = ms === undefined ? undefined : setTimeout(() => done("end"), ms);
      events.on("change", onChange);
      signal.addEventListener("abort", onAbort);
    });
  }

  const methods = {
    listChanges(req, context) {
      caller(context);
      return page(req.workspaceId, req.cursor);
    },
    async *watchChanges(req, context) {
      caller(context);
      const stream = state.changeStream;
      if (stream?.end === "at-once") return;
      const endAt = stream?.end === "after" ? Date.now() + (stream.delayMs ?? 0) : undefined;
      let cursor = req.cursor;
      for (;;) {
        // What is already there goes first, page by page; then each new write.
        for (;;) {
          const answer = page(req.workspaceId, cursor);
          cursor = answer.nextCursor;
          if (answer.reset || answer.changes.length > 0 || answer.hasMore || cursor !== req.cursor) yield answer;
          req = { ...req, cursor };
          if (!answer.hasMore) break;
        }
        const why = await nextEvent(context.signal, endAt === undefined ? undefined : Math.max(0, endAt - Date.now()));
        if (why !== "change") return;
      }
    },
    updatePresence(req, context) {
      const who = caller(context);
      if (req.state === "left" || req.objectId === "") state.presence.delete(req.sessionId);
      else {
        state.presence.set(req.sessionId, {
          userId: who.id, userName: who.displayName, sessionId: req.sessionId, objectKind: req.objectKind, objectId: req.objectId,
          state: req.state, client: req.client, seenAt: now(),
        });
      }
      const others = [...state.presence.values()].filter(
        (e) => e.sessionId !== req.sessionId && e.objectKind === req.objectKind && e.objectId === req.objectId && req.objectId !== "",
      );
      return { others: others.map(({ planted: _planted, ...entry }) => entry), heartbeatSeconds: state.heartbeatSeconds, userId: who.id };
    },
    listRequestComments(req, context) {
      caller(context);
      return { comments: state.comments.filter((c) => c.requestId === req.requestId) };
    },
    createRequestComment(req, context) {
      const who = caller(context);
      if (req.body.trim() === "") throw new ConnectError("A comment needs a body.", Code.InvalidArgument);
      if ([...req.body].length > maxCommentLength) throw new ConnectError(`A comment can be up to ${maxCommentLength} characters.`, Code.InvalidArgument);
      if (!state.requests.has(req.requestId)) throw new ConnectError("The request was not found.", Code.NotFound);
      if (req.parentId !== "" && !state.comments.some((c) => c.id === req.parentId && c.requestId === req.requestId)) {
        throw new ConnectError("The comment replied to was not found.", Code.NotFound);
      }
      const comment = {
        id: randomUUID(), requestId: req.requestId, parentId: req.parentId, authorId: who.id, authorName: who.displayName, body: req.body,
        requestVersion: req.requestVersion, createdAt: now(), editedAt: "", resolvedAt: "", resolvedById: "", resolvedByName: "",
      };
      state.comments.push(comment);
      return { comment };
    },
    updateRequestComment(req, context) {
      const comment = ownComment(req.id, caller(context));
      if (req.body.trim() === "") throw new ConnectError("A comment needs a body.", Code.InvalidArgument);
      Object.assign(comment, { body: req.body, editedAt: now() });
      return { comment };
    },
    deleteRequestComment(req, context) {
      const comment = ownComment(req.id, caller(context));
      // A thread's first comment takes its replies along.
      state.comments = state.comments.filter((c) => c.id !== comment.id && c.parentId !== comment.id);
      return {};
    },
    resolveRequestComment(req, context) {
      const who = caller(context);
      const found = state.comments.find((c) => c.id === req.id);
      if (!found) throw new ConnectError("The comment was not found.", Code.NotFound);
      const root = found.parentId === "" ? found : state.comments.find((c) => c.id === found.parentId) ?? found;
      Object.assign(root, req.resolved ? { resolvedAt: now(), resolvedById: who.id, resolvedByName: who.displayName } : { resolvedAt: "", resolvedById: "", resolvedByName: "" });
      return {};
    },
    createRequestShareLink(req, context) {
      const who = caller(context);
      if (!state.requests.has(req.requestId)) throw new ConnectError("The request was not found.", Code.NotFound);
      const token = state.shareToken ?? randomBytes(12).toString("hex");
      return { share: { id: randomUUID(), requestId: req.requestId, token, url: "", createdAt: now(), createdBy: who.id } };
    },
  };

  function ownComment(id, who) {
    const comment = state.comments.find((c) => c.id === id);
    if (!comment) throw new ConnectError("The comment was not found.", Code.NotFound);
    if (comment.authorId !== who.id) throw new ConnectError("Only its author can change a comment.", Code.PermissionDenied);
    return comment;
  }

  return { ...handlers, [name]: { ...service, ...logged, ...methods } };
}

/**
 * Control routes: "/__standin/collaboration/stream" {end: "at-once" | "after", delayMs} or {} to
 * stop ending streams; "/__standin/collaboration/presence" {entries: [...]} plants other users'
 * entries (each {userId, userName, objectKind, objectId, state, client}), {clear: true} removes all;
 * "/__standin/collaboration/share" {token} fixes the next share token.
 * Returns the answer, or undefined for a path of no route here.
 */
export function collaborationControl(state, path, body) {
  if (path === "/__standin/collaboration/stream") {
    state.changeStream = body.end ? { end: body.end, delayMs: body.delayMs ?? 0 } : null;
    return {};
  }
  if (path === "/__standin/collaboration/presence") {
    if (body.clear) state.presence.clear();
    for (const entry of body.entries ?? []) {
      const sessionId = entry.sessionId ?? `planted-${randomUUID()}`;
      state.presence.set(sessionId, { client: "web", state: "viewing", objectKind: "request", ...entry, sessionId, seenAt: now(), planted: true });
    }
    return {};
  }
  if (path === "/__standin/collaboration/share") {
    state.shareToken = body.token ?? null;
    return {};
  }
  return undefined;
}
