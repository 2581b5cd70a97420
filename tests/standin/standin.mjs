// A stand-in for the product's server on loopback: the real service definitions over Connect,
// records with versions and conflicts, injectable faults, a call log and CORS for the app's pages.
import http from "node:http";
import { connect, connectNode, protobuf } from "./deps.mjs";
import { messageSchema, registry, services } from "./proto.mjs";
import { seedState, dataHandlers } from "./handlers.mjs";
import { addRequestHandlers, seedRequestState } from "./requests.mjs";
import { freshIdentity, identityExtension } from "./identity.mjs";
import { seedWorkspaceState, withWorkspaceHandlers } from "./workspaces.mjs";
import { seedRunState, withRunHandlers } from "./runs.mjs";
import { printerLive, seedPrinterState, withPrinterHandlers } from "./printers.mjs";
import { seedBalanceState, withBalanceHandlers } from "./balances.mjs";
import { seedCollectionState, tokenFor, withCollectionHandlers } from "./collections.mjs";
import { withEnvironmentHandlers } from "./environments.mjs";
import { seedDiagramState, withDiagramHandlers } from "./diagrams.mjs";
import { collaborationControl, seedCollaborationState, withCollaborationHandlers } from "./collaboration.mjs";
import { gmailAuthorizePage, seedFlowState, setGmailAttempt, withFlowHandlers } from "./flows.mjs";
import { seedFlowDraftState, withFlowDraftHandlers } from "./flowDrafts.mjs";

const { Code, ConnectError } = connect;
// The fault picked for a call, handed from the HTTP handler to the interceptor.
const faultKey = connect.createContextKey(undefined, { description: "stand-in fault" });

export const apiPrefix = "/api";
export const desktopOrigin = "quelvar-app://localhost";

// Connect's own request and response headers, plus the product's.
const allowedHeaders = [
  "Content-Type", "Connect-Protocol-Version", "Connect-Timeout-Ms", "Connect-Accept-Encoding",
  "Connect-Content-Encoding", "Content-Encoding", "Accept-Encoding", "X-User-Agent",
  "Authorization", "Movrane-Client", "Movrane-Client-Version",
];
const exposedHeaders = [
  "Content-Encoding", "Connect-Content-Encoding", "Connect-Accept-Encoding", "Date",
  "Movrane-Error-Code", "Movrane-Security-Policy",
];

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Starts the stand-in. `origins` adds page origins (the browser tests' loopback pages) to the
 * desktop page's origin for CORS. Returns its addresses, state, call log, faults, reset and close.
 */
export async function startStandin({ port = 0, seed = true, origins = [], host = "127.0.0.1", streamHttp = true } = {}) {
  const allowedOrigins = new Set([desktopOrigin, ...origins]);
  const calls = [];
  /** "Service/Method" (short or full service name) -> fault; see `fault()`. */
  const faults = new Map();
  const state = { ...seedState(seed), ...seedWorkspaceState(), ...seedPrinterState(), ...seedFlowState(), ...seedFlowDraftState(), ...seedBalanceState(), ...seedRunState(), ...seedDiagramState(), ...seedRequestState() };
  seedCollectionState(state, seed);
  seedCollaborationState(state);
  state.identity = freshIdentity();
  const identity = identityExtension(state);

  function faultFor(path) {
    const key = path.slice(apiPrefix.length + 1);
    const short = key.replace(/^[\w.]+\.(\w+Service)\//, "$1/");
    for (const name of [key, short]) {
      const fault = faults.get(name);
      if (!fault) continue;
      if (fault.count !== undefined) {
        if (fault.count <= 0) continue;
        fault.count -= 1;
      }
      return fault;
    }
    return undefined;
  }

  function logCall(path, headers, request) {
    calls.push({ path, headers, request });
  }

  const interceptor = (next) => async (req) => {
    const path = new URL(req.url).pathname;
    const headers = Object.fromEntries(req.header);
    let request = null;
    if (!req.stream) request = protobuf.toJson(req.method.input, req.message, { registry });
    logCall(path, headers, request);
    const fault = req.contextValues.get(faultKey);
    if (fault?.delayMs) await sleep(fault.delayMs);
    if (fault?.code !== undefined) {
      const metadata = new Headers({ ...(fault.headers ?? {}), ...(fault.trailers ?? {}) });
      const details = fault.detail ? [{ desc: messageSchema("movrane.errors.v1.ErrorDetail"), value: fault.detail }] : [];
      throw new ConnectError(fault.message ?? "", Code[fault.code] ?? fault.code, metadata, details);
    }
    const res = await next(req);
    for (const [name, value] of Object.entries(fault?.headers ?? {})) res.header.set(name, value);
    for (const [name, value] of Object.entries(fault?.trailers ?? {})) res.trailer?.set(name, value);
    return res;
  };

  const handlers = withDiagramHandlers(
    state,
    withBalanceHandlers(
      state,
      withFlowDraftHandlers(
        state,
        withFlowHandlers(
          state,
          withPrinterHandlers(
            state,
            withRunHandlers(state, withCollaborationHandlers(state, withEnvironmentHandlers(state, withCollectionHandlers(state, withWorkspaceHandlers(state, addRequestHandlers(dataHandlers(state), state, { streamHttp })))))),
          ),
        ),
      ),
    ),
  );
  const live = printerLive(state, apiPrefix);

  /** Runs one method as another user, outside the call log: the JSON request in, the JSON answer out. */
  async function runAs(user, method, requestJson) {
    for (const [name, service] of services) {
      const desc = service.methods.find((m) => m.name === method);
      if (!desc) continue;
      const implementation = { ...handlers[name], ...identity.handlers[name] }[desc.localName];
      if (!implementation) throw new ConnectError(`${method} is not implemented`, Code.Unimplemented);
      const context = { requestHeader: new Headers({ authorization: `Bearer ${tokenFor(state, user)}` }), signal: AbortSignal.timeout(30_000) };
      const answer = await implementation(protobuf.fromJson(desc.input, requestJson ?? {}, { registry }), context);
      return protobuf.toJson(desc.output, protobuf.create(desc.output, answer), { registry });
    }
    throw new Error(`no service has a method ${method}`);
  }
  const pickedFaults = new WeakMap();
  const adapter = connectNode.connectNodeAdapter({
    requestPathPrefix: apiPrefix,
    interceptors: [interceptor],
    contextValues: (req) => connect.createContextValues().set(faultKey, pickedFaults.get(req)),
    routes(router) {
      for (const [name, service] of services) router.service(service, { ...handlers[name], ...identity.handlers[name] });
    },
  });

  function cors(req, res) {
    const origin = req.headers.origin;
    if (!origin || !allowedOrigins.has(origin)) return;
    res.setHeader("Access-Control-Allow-Origin", origin);
    res.setHeader("Vary", "Origin");
    res.setHeader("Access-Control-Allow-Methods", "GET, POST");
    res.setHeader("Access-Control-Allow-Headers", allowedHeaders.join(", "));
    res.setHeader("Access-Control-Expose-Headers", exposedHeaders.join(", "));
    res.setHeader("Access-Control-Max-Age", "600");
  }

  async function control(req, res, path) {
    const body = await new Promise((resolve) => {
      let text = "";
      req.on("data", (chunk) => (text += chunk));
      req.on("end", () => resolve(text));
    });
    const json = (status, value) => {
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(value));
    };
    if (path === "/__standin/calls" && req.method === "GET") return json(200, calls);
    if (path === "/__standin/reset" && req.method === "POST") return json(200, (handle.reset(), {}));
    if (path === "/__standin/token" && req.method === "POST") {
      state.tokens.add(JSON.parse(body || "{}").token);
      return json(200, {});
    }
    if (path === "/__standin/as" && req.method === "POST") {
      const { user, method, request } = JSON.parse(body || "{}");
      try {
        return json(200, await runAs(user, method, request));
      } catch (error) {
        return json(400, { error: error instanceof Error ? error.message : String(error) });
      }
    }
    if (path === "/__standin/gmail" && req.method === "POST") {
      try {
        const attempt = setGmailAttempt(state, JSON.parse(body || "{}"));
        return json(200, { attemptId: attempt.id });
      } catch (error) {
        return json(400, { error: error instanceof Error ? error.message : String(error) });
      }
    }
    if (path === "/__standin/gmail/authorize" && req.method === "GET") {
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(gmailAuthorizePage(state, new URL(req.url ?? "/", "http://standin").searchParams.get("attempt") ?? ""));
      return;
    }
    if (path === "/__standin/fault" && req.method === "POST") {
      const { method, ...fault } = JSON.parse(body || "{}");
      handle.fault(method, fault);
      return json(200, {});
    }
    if (req.method === "POST") {
      const answer = collaborationControl(state, path, JSON.parse(body || "{}"));
      if (answer !== undefined) return json(200, answer);
    }
    json(404, { error: "unknown control route" });
  }

  const server = http.createServer((req, res) => {
    const path = new URL(req.url ?? "/", "http://standin").pathname;
    cors(req, res);
    if (req.method === "OPTIONS") {
      res.writeHead(204);
      res.end();
      return;
    }
    if (path === "/health" && req.method === "GET") {
      res.writeHead(200, { "content-type": "text/plain" });
      res.end("ok");
      return;
    }
    if (identity.route(req, res, path)) return;
    if (path.startsWith("/__standin/")) {
      void control(req, res, path);
      return;
    }
    if (path.startsWith(`${apiPrefix}/`)) {
      const fault = faultFor(path);
      if (fault) pickedFaults.set(req, fault);
      if (fault?.raw) {
        logCall(path, Object.fromEntries(Object.entries(req.headers)), null);
        req.resume();
        res.writeHead(fault.raw.status, fault.raw.headers ?? {});
        res.end(fault.raw.body ?? "");
        return;
      }
    }
    adapter(req, res);
  });
  server.on("upgrade", (req, socket, head) => {
    if (!live.upgrade(req, socket, head)) socket.destroy();
  });
  // Peers of the execution methods may hold connections open; close must not wait on them.
  const sockets = new Set();
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  const origin = `http://${host}:${address.port}`;
  // Addresses the stand-in hands out (the Gmail sign-in page) point back at itself.
  state.origin = origin;

  const handle = {
    port: address.port,
    origin,
    apiUrl: `${origin}${apiPrefix}`,
    state,
    identity,
    calls,
    /** The live printer socket: `upgrades` (path and query of each), `refuse(n)`, `drop()`, `sendRaw(text)`. */
    printerLive: live,
    /** Calls whose path ends with "/Method" (or equals a full path). */
    callsTo(method) {
      return calls.filter((call) => call.path === method || call.path.endsWith(`/${method}`));
    },
    /**
     * Fault for "Method", "Service/Method" or "pkg.Service/Method": `code` (a Connect code name
     * such as "Unavailable") with `message` and `detail` ({msg, code, grpcStatus}), `headers`,
     * `trailers`, `delayMs`, `count` (how many calls it hits; all when absent), or `raw`
     * ({status, headers, body}) for an answer that is not Connect at all.
     */
    /** Moves a Gmail sign-in attempt along (see setGmailAttempt in flows.mjs). */
    gmail: (change) => setGmailAttempt(state, change),
    /** `method` run as `user` (id, e-mail or display name) with a JSON request; not logged. */
    as: (user, method, request) => runAs(user, method, request),
    fault(method, fault) {
      const key = method.includes("/") ? method : `${serviceOf(method)}/${method}`;
      faults.set(key, { ...fault });
    },
    reset() {
      calls.length = 0;
      faults.clear();
      Object.assign(state, seedState(seed), seedWorkspaceState(), seedPrinterState(), seedFlowState(), seedFlowDraftState(), seedBalanceState(), seedRunState(), seedDiagramState(), seedRequestState());
      seedCollectionState(state, seed);
      seedCollaborationState(state);
      identity.reset();
      live.reset();
    },
    close() {
      live.drop();
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
  return handle;
}

function serviceOf(method) {
  for (const [name, service] of services) {
    if (service.methods.some((m) => m.name === method)) return name.split(".").pop();
  }
  throw new Error(`no service has a method ${method}`);
}
