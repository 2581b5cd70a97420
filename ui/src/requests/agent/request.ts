// One call to the agent on a loopback port: JSON in and out, the stored token as bearer, no
// cookies or cache, and an optional time-out. Connection failures reach the caller unchanged.
import { storedToken, type AgentEnvironment } from "./environment";

export type AgentAnswer = { status: number; body: Record<string, unknown> };

export interface AgentCall {
  method?: string;
  body?: string;
  timeoutMs?: number;
  /** Stops the call from outside (the pairing's cancel and deadline). */
  signal?: AbortSignal;
}

export function agentUrl(port: number, path: string): string {
  return `http://127.0.0.1:${port}${path}`;
}

/** The fetch options of every agent call; `targetAddressSpace` is Chromium's, not yet in `RequestInit`. */
export function agentInit(headers: Record<string, string>, init: RequestInit): RequestInit {
  return { ...init, headers, cache: "no-store", credentials: "omit", targetAddressSpace: "loopback" } as RequestInit;
}

/** The answer object of a body: anything but a JSON object reads as {}. */
export function jsonObject(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export interface LoopbackCall extends AgentCall {
  headers?: Record<string, string>;
}

/** A call to a port of this computer with the agent's fetch options; the headers as given. */
export async function loopbackRequest(fetcher: typeof fetch, port: number, path: string, call: LoopbackCall = {}): Promise<AgentAnswer> {
  const controller = new AbortController();
  const timer = call.timeoutMs === undefined ? undefined : setTimeout(() => controller.abort(), call.timeoutMs);
  const stop = () => controller.abort(call.signal?.reason);
  if (call.signal?.aborted) stop();
  call.signal?.addEventListener("abort", stop);
  try {
    const response = await fetcher(
      agentUrl(port, path),
      agentInit(call.headers ?? {}, { method: call.method ?? "GET", body: call.body, signal: controller.signal }),
    );
    return { status: response.status, body: jsonObject(await response.text()) };
  } finally {
    clearTimeout(timer);
    call.signal?.removeEventListener("abort", stop);
  }
}

/** A call to the agent: Content-Type with a body, the stored token as bearer. */
export function agentRequest(env: AgentEnvironment, port: number, path: string, call: AgentCall = {}): Promise<AgentAnswer> {
  const headers: Record<string, string> = {};
  if (call.body !== undefined) headers["Content-Type"] = "application/json";
  const token = storedToken(env);
  if (token !== "") headers.Authorization = `Bearer ${token}`;
  return loopbackRequest(env.fetch, port, path, { ...call, headers });
}

function errorField(body: Record<string, unknown>, key: "code" | "message"): string | undefined {
  const error = body.error;
  if (error === null || typeof error !== "object") return undefined;
  const value = (error as Record<string, unknown>)[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** The `error.message` of an agent's answer, when it has one. */
export function agentErrorMessage(body: Record<string, unknown>): string | undefined {
  return errorField(body, "message");
}

export function agentErrorCode(body: Record<string, unknown>): string | undefined {
  return errorField(body, "code");
}
