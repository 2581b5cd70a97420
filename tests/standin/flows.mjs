// The stand-in's flows, saved connections and Gmail sign-in: one store per organisation and
// workspace, secrets kept but never answered, and sign-in attempts that a test moves along.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import { connect } from "./deps.mjs";

const { Code, ConnectError } = connect;

// The secret fields of each connection kind, from the interface's own table.
const kindTable = JSON.parse(readFileSync(new URL("../../ui/src/DesktopFlowsWorkspace/connections/kinds.json", import.meta.url), "utf8"));
export const secretKeys = new Map(kindTable.kinds.map((k) => [k.kind, new Set(k.fields.filter((f) => f.type === "secret").map((f) => f.key))]));

/** Gmail sign-in as a server with its own Google client offers it, unless a test sets another. */
export const defaultGmailSetup = { available: true, serverClient: true, ownClient: false };

export function seedFlowState() {
  return {
    /** "{org}/{workspace}" -> Map of flow id -> Flow. */
    flowStores: new Map(),
    /** "{org}/{workspace}" -> Map of id -> {connection, secrets}. */
    connectionStores: new Map(),
    /** The answer of GetFlowGmailSetup (the redirect address is the stand-in's own). */
    gmailSetup: { ...defaultGmailSetup },
    /** attempt id -> {id, organizationId, workspaceId, name, connectionId, clientId, status, message, email, connection}. */
    gmailAttempts: new Map(),
  };
}

function now() {
  return new Date().toISOString();
}

function signedIn(state, context) {
  const header = context.requestHeader.get("authorization") ?? "";
  if (!state.tokens.has(header.replace(/^Bearer /, ""))) throw new ConnectError("Sign in first.", Code.Unauthenticated);
}

function storeOf(stores, req) {
  if (!req.organizationId || !req.workspaceId) throw new ConnectError("An organisation and a workspace are needed.", Code.InvalidArgument);
  const key = `${req.organizationId}/${req.workspaceId}`;
  if (!stores.has(key)) stores.set(key, new Map());
  return stores.get(key);
}

/** A connection as answered: every stored secret key with an empty value. */
function answered({ connection, secrets }) {
  return { ...connection, settings: { ...connection.settings, ...Object.fromEntries(Object.keys(secrets).map((key) => [key, ""])) } };
}

/** Saves a connection: secrets apart, and an empty or missing secret keeps the stored one. */
export function saveConnection(state, req, createdBy = "user-demo") {
  const store = storeOf(state.connectionStores, req);
  const name = (req.name ?? "").trim();
  if (name === "") throw new ConnectError("A connection needs a name.", Code.InvalidArgument);
  if (name.length > 100) throw new ConnectError("A connection name can be up to 100 characters.", Code.InvalidArgument);
  const previous = req.id ? store.get(req.id) : undefined;
  if (req.id && !previous) throw new ConnectError("The connection was not found.", Code.NotFound);
  const secretSet = secretKeys.get(req.kind) ?? new Set();
  const settings = {};
  const secrets = { ...(previous?.secrets ?? {}) };
  for (const [key, value] of Object.entries(req.settings ?? {})) {
    if (secretSet.has(key)) {
      if (value !== "") secrets[key] = value;
    } else if (value !== "") settings[key] = value;
  }
  for (const key of Object.keys(secrets)) if (!secretSet.has(key)) delete secrets[key];
  const id = previous?.connection.id ?? randomUUID();
  const entry = {
    connection: {
      id,
      name,
      kind: req.kind,
      settings,
      createdBy: previous?.connection.createdBy ?? createdBy,
      createdAt: previous?.connection.createdAt ?? now(),
      updatedAt: now(),
    },
    secrets,
  };
  store.set(id, entry);
  return entry;
}

/** The data handlers with the flow methods added to the Quelvar service. */
export function withFlowHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  return {
    ...handlers,
    [name]: {
      ...handlers[name],
      listFlows(req, context) {
        signedIn(state, context);
        return { flows: [...storeOf(state.flowStores, req).values()] };
      },
      saveFlow(req, context) {
        signedIn(state, context);
        const store = storeOf(state.flowStores, req);
        const flow = req.flow;
        if (!flow) throw new ConnectError("A flow is needed.", Code.InvalidArgument);
        const id = flow.id || randomUUID();
        const previous = store.get(id);
        const saved = { ...flow, id, organizationId: req.organizationId, workspaceId: req.workspaceId, createdAt: previous?.createdAt ?? now(), updatedAt: now() };
        store.set(id, saved);
        return { flow: saved };
      },
      listFlowConnections(req, context) {
        signedIn(state, context);
        return { connections: [...storeOf(state.connectionStores, req).values()].map(answered) };
      },
      saveFlowConnection(req, context) {
        signedIn(state, context);
        return { connection: answered(saveConnection(state, req)) };
      },
      deleteFlowConnection(req, context) {
        signedIn(state, context);
        if (!storeOf(state.connectionStores, req).delete(req.id)) throw new ConnectError("The connection was not found.", Code.NotFound);
        return {};
      },
      getFlowGmailSetup(req, context) {
        signedIn(state, context);
        return { ...state.gmailSetup, redirectUri: state.gmailSetup.redirectUri ?? `${state.origin}/__standin/gmail/callback` };
      },
      startFlowGmailConnect(req, context) {
        signedIn(state, context);
        storeOf(state.connectionStores, req);
        if (!state.gmailSetup.available) throw new ConnectError("Sign in with Google is not set up on this server.", Code.FailedPrecondition);
        if ((req.name ?? "").trim() === "") throw new ConnectError("Name the connection first.", Code.InvalidArgument);
        if (!state.gmailSetup.serverClient && req.clientId === "") throw new ConnectError("Enter the Google client ID.", Code.InvalidArgument);
        const attempt = {
          id: randomUUID(),
          organizationId: req.organizationId,
          workspaceId: req.workspaceId,
          name: req.name.trim(),
          connectionId: req.connectionId,
          clientId: req.clientId,
          status: "running",
          message: "",
          email: "",
          connection: undefined,
        };
        state.gmailAttempts.set(attempt.id, attempt);
        return {
          attemptId: attempt.id,
          authorizeUrl: `${state.origin}/__standin/gmail/authorize?attempt=${attempt.id}`,
          expiresAt: new Date(Date.now() + 10 * 60_000).toISOString(),
        };
      },
      getFlowGmailConnect(req, context) {
        signedIn(state, context);
        const attempt = state.gmailAttempts.get(req.attemptId);
        if (!attempt || attempt.organizationId !== req.organizationId || attempt.workspaceId !== req.workspaceId) {
          throw new ConnectError("The sign-in attempt was not found.", Code.NotFound);
        }
        return { status: attempt.status, message: attempt.message, email: attempt.email, connection: attempt.connection };
      },
    },
  };
}

/**
 * Moves a sign-in attempt (the latest when `attemptId` is empty) to `status`: "running",
 * "connected" (with `email`; saves its "gmailapi" connection) or "failed" (with `message`).
 */
export function setGmailAttempt(state, { attemptId, status, email = "", message = "" }) {
  const attempt = attemptId ? state.gmailAttempts.get(attemptId) : [...state.gmailAttempts.values()].at(-1);
  if (!attempt) throw new Error("no such sign-in attempt");
  attempt.status = status;
  attempt.message = message;
  attempt.email = email;
  if (status === "connected") {
    const entry = saveConnection(state, {
      organizationId: attempt.organizationId,
      workspaceId: attempt.workspaceId,
      id: attempt.connectionId,
      name: attempt.name,
      kind: "gmailapi",
      settings: { email },
    });
    attempt.connection = answered(entry);
  }
  return attempt;
}

/** The loopback page the authorize address opens: what a browser would show before Google's. */
export function gmailAuthorizePage(state, attemptId) {
  const attempt = state.gmailAttempts.get(attemptId);
  const text = attempt ? `Stand-in Google sign-in for “${attempt.name}”.` : "This sign-in link is not known.";
  return `<!doctype html><meta charset="utf-8"><title>Stand-in Google sign-in</title><p>${text.replace(/[<>&]/g, "")}</p>`;
}
