// A stand-in for a local agent (Quelvar Desktop's or the command-line one) on one of the fixed
// ports: the "/v1/" routes with the real agent's host, origin and CORS rules, a hello that says
// what the test wants, pairing answered when the test says, scripted executions, and the
// command-line agent's "/v1/context/" routes for request sharing; every request is logged.
import net from "node:net";
import { serveLoopback } from "./serve.mjs";
import { randomBytes } from "node:crypto";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts the stand-in on `port`. `agent`, `features`, `protocol` and `version` make its hello
 * (`protocol` null leaves it out); `origins` are the pages it serves. A 401 comes for a
 * missing or wrong token on every route that needs one.
 */
export async function startAgentStandin({
  port,
  agent = "quelvar-desktop",
  features = ["http", "grpc", "sse"],
  protocol = 1,
  version = "1.0.1",
  origins = ["https://app.quelvar.example"],
  code = "1234",
} = {}) {
  const log = [];
  const waiting = new Set();
  const wake = () => {
    for (const resolve of waiting) resolve();
    waiting.clear();
  };
  const running = new Map();
  const standin = {
    port,
    log,
    origins,
    originsAllowed: (origin) => standin.origins.includes(origin),
    hello: { agent, features, protocol, version },
    /** A raw hello body in place of the JSON one (an answer that is not JSON). */
    helloText: undefined,
    /** The token the next approval gives; the accepted token once approved. */
    token: randomBytes(32).toString("hex"),
    paired: false,
    code,
    /** "wait": a poll with wait=1 waits up to 25 s for an answer; "at-once": every poll answers at once. */
    pollMode: "wait",
    /** The pairing's state: "none", "pending", "approved", "denied", "expired". */
    pairing: "none",
    pairingId: "",
    /** Replaces the answer to POST /v1/pair: `{status, body}`. */
    pairStart: undefined,
    /** How many of the next token-checked calls answer 401 whatever their token. */
    unauthorized: 0,
    /**
     * The command-line agent's "/v1/context/" routes (with the same token and pairing as "/v1/"):
     * `missing` answers 404 everywhere (an older agent), `notJson` answers text that is no JSON,
     * `unauthorized` refuses the captures with 401, `delays` holds the answer of a route (by its
     * path) for so many ms; every batch of captures received is kept in `batches`.
     */
    context: { missing: false, notJson: false, unauthorized: false, delays: {}, batches: [], received: 0 },
    /** POST /v1/execute and /v1/grpc/*: (request, path) => {status, body} or its promise; by default 200 echoing the request. */
    execute: (request) => ({ status: 200, body: echo(request) }),
    /** POST /v1/execute-stream: items written in order; an object is a JSON line, a string raw text, {delayMs} a pause. */
    stream: undefined,
    approve() {
      standin.pairing = "approved";
      wake();
    },
    deny() {
      standin.pairing = "denied";
      wake();
    },
    expire() {
      standin.pairing = "expired";
      wake();
    },
    /** Requests so far as "METHOD /path". */
    calls: () => log.map((entry) => `${entry.method} ${entry.path}`),
    close() {
      wake();
      return server.close();
    },
  };

  const server = await serveLoopback((req, res, body) => {
    const url = new URL(req.url ?? "/", "http://agent");
    const entry = { method: req.method, path: url.pathname, query: url.search, headers: req.headers, body: body.toString("utf8") };
    if (req.method !== "OPTIONS") log.push(entry);
    serve(standin, entry, req, res, { waiting, running }).catch((error) => {
      if (!res.headersSent) reply(res, entry.headers.origin, 500, { error: { code: "internal", message: String(error) } });
      else res.destroy();
    });
  }, { port });
  return standin;
}

function echo(request) {
  const body = Buffer.from(JSON.stringify({ from: "agent-standin", request })).toString("base64");
  return { bodyBase64: body, durationMs: 1, headers: [{ name: "content-type", value: "application/json" }], status: "200 OK", statusCode: 200, truncated: false };
}

function corsHeaders(origin) {
  return origin ? { "access-control-allow-origin": origin } : {};
}

function reply(res, origin, status, body) {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  res.writeHead(status, { "content-type": "application/json", "cache-control": "no-store", vary: "Origin", ...corsHeaders(origin) });
  res.end(text);
}

const fail = (res, origin, status, code, message) => reply(res, origin, status, { error: { code, message } });

async function serve(standin, entry, req, res, { waiting, running }) {
  const host = String(req.headers.host ?? "").toLowerCase();
  if (host !== `127.0.0.1:${standin.port}` && host !== `localhost:${standin.port}`) {
    return fail(res, undefined, 403, "bad_host", "Requests to the Quelvar agent must use 127.0.0.1.");
  }
  const origin = req.headers.origin;
  if (!origin || !standin.originsAllowed(origin)) return fail(res, undefined, 403, "forbidden_origin", "This site may not use Quelvar Desktop.");
  if (req.method === "OPTIONS") {
    res.writeHead(204, {
      "cache-control": "no-store",
      vary: "Origin",
      ...corsHeaders(origin),
      "access-control-allow-methods": "GET, POST, DELETE",
      "access-control-allow-headers": "authorization, content-type",
      "access-control-max-age": "600",
      "access-control-allow-private-network": "true",
    });
    return res.end();
  }
  const auth = String(req.headers.authorization ?? "");
  const tokenOk = standin.paired && auth === `Bearer ${standin.token}`;
  const route = `${req.method} ${entry.path}`;

  if (entry.path.startsWith("/v1/context/")) return serveContext(standin, entry, res, origin, tokenOk, waiting);
  if (route === "GET /v1/hello") {
    if (standin.helloText !== undefined) return reply(res, origin, 200, standin.helloText);
    const hello = { ...standin.hello, paired: tokenOk };
    if (hello.protocol === null) delete hello.protocol;
    return reply(res, origin, 200, hello);
  }
  if (route === "POST /v1/pair") return startPairing(standin, res, origin);
  if (req.method === "GET" && entry.path.startsWith("/v1/pair/")) return pairingState(standin, entry, "/v1/pair/", res, origin, waiting);
  if (route === "DELETE /v1/pair") {
    if (tokenOk) standin.paired = false;
    return reply(res, origin, 200, { ok: true });
  }

  const checked = ["POST /v1/execute", "POST /v1/grpc/execute", "POST /v1/grpc/inspect", "POST /v1/execute-stream", "POST /v1/execute-stream/cancel"];
  if (!checked.includes(route)) return fail(res, origin, 404, "not_found", "Unknown agent endpoint.");
  if (!tokenOk || standin.unauthorized > 0) {
    standin.unauthorized = Math.max(0, standin.unauthorized - 1);
    return fail(res, origin, 401, "not_paired", "This site is not allowed in Quelvar Desktop yet, or it was removed in Settings | Web app.");
  }
  const request = JSON.parse(entry.body);
  if (route === "POST /v1/execute-stream/cancel") {
    const stop = running.get(request.callId);
    stop?.();
    return reply(res, origin, 200, { cancelled: stop !== undefined });
  }
  if (route === "POST /v1/execute-stream") return streamLines(standin, request, res, origin, running);
  const answer = await standin.execute(request, entry.path);
  return reply(res, origin, answer.status, answer.body);
}

function startPairing(standin, res, origin) {
  if (standin.pairStart) return reply(res, origin, standin.pairStart.status, standin.pairStart.body);
  standin.pairing = "pending";
  standin.pairingId = `standin-${Date.now().toString(36)}`;
  return reply(res, origin, 200, { code: standin.code, expiresInMs: 120000, pairingId: standin.pairingId });
}

async function pairingState(standin, entry, prefix, res, origin, waiting) {
  const id = decodeURIComponent(entry.path.slice(prefix.length));
  if (id !== standin.pairingId) return reply(res, origin, 200, { status: "expired" });
  const wait = standin.pollMode === "wait" && entry.query.slice(1).split("&").includes("wait=1");
  if (standin.pairing === "pending" && wait) {
    await Promise.race([new Promise((resolve) => waiting.add(resolve)), sleep(25_000)]);
  }
  switch (standin.pairing) {
    case "approved":
      standin.paired = true;
      standin.pairingId = "";
      return reply(res, origin, 200, { status: "approved", token: standin.token });
    case "denied":
    case "expired":
      return reply(res, origin, 200, { status: standin.pairing });
    default:
      return reply(res, origin, 200, { code: standin.code, status: "pending" });
  }
}

/** The command-line agent's routes for request sharing, under "/v1/context/". */
async function serveContext(standin, entry, res, origin, tokenOk, waiting) {
  const context = standin.context;
  const delay = context.delays[entry.path] ?? 0;
  if (delay > 0) await sleep(delay);
  if (context.missing) return fail(res, origin, 404, "not_found", "Unknown agent endpoint.");
  if (context.notJson) return reply(res, origin, 200, "<html>not json</html>");
  const route = `${entry.method} ${entry.path}`;
  if (route === "GET /v1/context/hello") return reply(res, origin, 200, { paired: tokenOk, version: standin.hello.version });
  if (route === "POST /v1/context/pair") return startPairing(standin, res, origin);
  if (entry.method === "GET" && entry.path.startsWith("/v1/context/pair/")) return pairingState(standin, entry, "/v1/context/pair/", res, origin, waiting);
  if (route !== "POST /v1/context/requests") return fail(res, origin, 404, "not_found", "Unknown agent endpoint.");
  if (!tokenOk || context.unauthorized) return fail(res, origin, 401, "not_paired", "This app is not paired with the Quelvar agent.");
  const { requests } = JSON.parse(entry.body);
  context.batches.push(requests);
  const ids = requests.map(() => `capture-${(context.received += 1)}`);
  return reply(res, origin, 200, { accepted: requests.length, ids });
}

async function streamLines(standin, request, res, origin, running) {
  let stopped = false;
  let wakeStop = () => {};
  running.set(request.callId, () => {
    stopped = true;
    wakeStop();
  });
  res.writeHead(200, { "content-type": "application/x-ndjson", "cache-control": "no-store", vary: "Origin", ...corsHeaders(origin) });
  const items = standin.stream ?? [{ done: echo(request) }];
  try {
    for (const item of items) {
      if (item && typeof item === "object" && "delayMs" in item) {
        await Promise.race([sleep(item.delayMs), new Promise((resolve) => (wakeStop = resolve))]);
        if (stopped) {
          res.write(`${JSON.stringify({ error: { code: "request_failed", message: "The request was cancelled" } })}\n`);
          break;
        }
        continue;
      }
      res.write(typeof item === "string" ? item : `${JSON.stringify(item)}\n`);
    }
  } finally {
    running.delete(request.callId);
    res.end();
  }
}

export const agentPorts = [47811, 47812, 47813, 47814, 47815];

/** Whether a listener could take `port` on 127.0.0.1 now. */
export function canBind(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once("error", () => resolve(false));
    probe.listen(port, "127.0.0.1", () => probe.close(() => resolve(true)));
  });
}

/** The fixed agent ports that are free now, in order (another program on this machine may hold some). */
export async function freeAgentPorts() {
  const free = [];
  for (const port of agentPorts) if (await canBind(port)) free.push(port);
  return free;
}
