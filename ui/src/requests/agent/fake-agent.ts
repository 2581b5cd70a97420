// For the agent client's tests: an environment whose fetch reaches scripted agents by port (a
// port without one refuses the connection), a storage in memory, a pairing display that records
// what it showed and can be cancelled, and a clock the test sets.
import type { AgentEnvironment, AgentStorage, PairingHandle } from "./environment";

export interface FakeCall {
  port: number;
  method: string;
  path: string;
  headers: Record<string, string>;
  body?: string;
  init: RequestInit;
}

/** Answers one call: a Response, or a thrown value as the connection's failure. */
export type FakeHandler = (call: FakeCall, signal: AbortSignal | undefined) => Response | Promise<Response>;

export function json(status: number, body: unknown): Response {
  return new Response(typeof body === "string" ? body : JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

export const hello = (more: Record<string, unknown> = {}) =>
  json(200, { agent: "quelvar-desktop", features: ["http", "grpc", "sse"], paired: true, protocol: 1, version: "1.0.1", ...more });

/** A fetch that never settles until its signal aborts, as a port that swallows the request. */
export function hanging(signal: AbortSignal | undefined): Promise<Response> {
  return new Promise((_, reject) => signal?.addEventListener("abort", () => reject(signal.reason ?? new DOMException("aborted", "AbortError"))));
}

export interface FakeDisplay {
  shown: Array<{ code: string; kind: string }>;
  open: number;
  cancel(): void;
}

export interface FakeEnvironment {
  env: AgentEnvironment;
  calls: FakeCall[];
  /** "PORT METHOD PATH" of every call so far. */
  log(): string[];
  agents: Map<number, FakeHandler>;
  stored: Map<string, string>;
  display: FakeDisplay;
  clock: { now: number };
}

export function fakeEnvironment({ now }: { now?: () => number } = {}): FakeEnvironment {
  const calls: FakeCall[] = [];
  const agents = new Map<number, FakeHandler>();
  const stored = new Map<string, string>();
  const clock = { now: 1_000_000 };
  const cancels: Array<() => void> = [];
  const display: FakeDisplay = {
    shown: [],
    open: 0,
    cancel: () => cancels.at(-1)?.(),
  };
  const storage: AgentStorage = {
    read: (key) => stored.get(key) ?? null,
    write: (key, value) => void stored.set(key, value),
    remove: (key) => void stored.delete(key),
  };
  const env: AgentEnvironment = {
    storage,
    now: now ?? (() => clock.now),
    showPairing(code, kind): PairingHandle {
      display.shown.push({ code, kind });
      display.open += 1;
      let closed = false;
      const cancelled = new Promise<void>((resolve) => cancels.push(resolve));
      return {
        code,
        cancelled,
        close() {
          if (closed) return;
          closed = true;
          display.open -= 1;
        },
      };
    },
    async fetch(input, init = {}) {
      const url = new URL(String(input));
      const headers = Object.fromEntries(Object.entries((init.headers ?? {}) as Record<string, string>));
      const call: FakeCall = { port: Number(url.port), method: init.method ?? "GET", path: url.pathname + url.search, headers, init };
      if (typeof init.body === "string") call.body = init.body;
      calls.push(call);
      const handler = agents.get(call.port);
      if (!handler) throw new TypeError("Failed to fetch");
      const signal = init.signal ?? undefined;
      if (signal?.aborted) throw signal.reason;
      return Promise.race([handler(call, signal), new Promise<never>((_, reject) => signal?.addEventListener("abort", () => reject(signal.reason)))]);
    },
  };
  return { env, calls, log: () => calls.map((c) => `${c.port} ${c.method} ${c.path}`), agents, stored, display, clock };
}

/** Routes by "METHOD /path" (the query left out); a route ending in "/" answers every path below it. */
export function agentRoutes(routes: Record<string, FakeHandler>): FakeHandler {
  return (call, signal) => {
    const path = call.path.split("?")[0];
    const below = Object.keys(routes).find((key) => key.endsWith("/") && `${call.method} ${path}`.startsWith(key));
    const route = routes[`${call.method} ${path}`] ?? (below === undefined ? undefined : routes[below]);
    return route ? route(call, signal) : json(404, { error: { code: "not_found", message: "Unknown agent endpoint." } });
  };
}

/**
 * Quelvar Desktop that pairs at once with `token` (code "1234") and accepts only that token on
 * the routes given; `routes` adds or replaces routes.
 */
export function pairingDesktop(token: string, routes: Record<string, FakeHandler> = {}): FakeHandler {
  return agentRoutes({
    "GET /v1/hello": (call) => hello({ paired: call.headers.Authorization === `Bearer ${token}` }),
    "POST /v1/pair": () => json(200, { code: "1234", expiresInMs: 120000, pairingId: "p1" }),
    "GET /v1/pair/": () => json(200, { status: "approved", token }),
    "DELETE /v1/pair": () => json(200, { ok: true }),
    ...routes,
  });
}
