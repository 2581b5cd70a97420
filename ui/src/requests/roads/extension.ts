// The browser extension's road: window messages to the page's own origin on one channel, a
// hello probe with a short limit, and execute/cancel calls whose answers the extension echoes.
import { CodedError } from "./errors";
import { base64ToBytes, bytesToBase64 } from "./base64";
import { extensionFailedText, extensionNoAnswerText } from "./strings";
import { normaliseTimings } from "./timings";
import type { SendInput, SendResult, SseEvent, StreamOptions } from "./types";

export const bridgeChannel = "quelvar-app-bridge";
const helloLimitMs = 800;
const cancelLimitMs = 4_000;
const executeMarginMs = 125_000;
const missCacheMs = 5_000;

export class ExtensionError extends CodedError {
  constructor(code: string, message: string) {
    super("ExtensionError", code, message);
  }
}

export interface ExtensionStatus {
  available: boolean;
  paired: boolean;
  extensionVersion: string;
  outdated: boolean;
}

const unavailable: ExtensionStatus = { available: false, paired: false, extensionVersion: "", outdated: false };

let counter = 0;
function messageId(prefix: string): string {
  counter += 1;
  return `${prefix}-${Date.now().toString(36)}-${counter}`;
}

type Listener = (data: Record<string, unknown>) => void;

/** Only messages of this page's own window and origin, on the bridge channel, to the page. */
function listenToPage(listener: Listener): () => void {
  const handler = (event: MessageEvent) => {
    if (event.source !== window || event.origin !== window.location.origin) return;
    const data = event.data as Record<string, unknown> | null;
    if (!data || typeof data !== "object" || data.channel !== bridgeChannel || data.direction !== "to-page") return;
    listener(data);
  };
  window.addEventListener("message", handler);
  return () => window.removeEventListener("message", handler);
}

function call<T>(body: Record<string, unknown>, limitMs: number): Promise<T> {
  const id = messageId("qa");
  return new Promise<T>((resolve, reject) => {
    const stop = listenToPage((data) => {
      if (data.id !== id) return;
      finish();
      if (data.ok === true) {
        resolve(data.result as T);
        return;
      }
      const error = (data.error ?? {}) as { code?: unknown; message?: unknown };
      reject(
        new ExtensionError(
          typeof error.code === "string" && error.code !== "" ? error.code : "internal",
          typeof error.message === "string" && error.message !== "" ? error.message : extensionFailedText,
        ),
      );
    });
    const timer = setTimeout(() => {
      finish();
      reject(new ExtensionError("unavailable", extensionNoAnswerText));
    }, limitMs);
    function finish() {
      clearTimeout(timer);
      stop();
    }
    window.postMessage({ channel: bridgeChannel, direction: "to-extension", id, call: body }, window.location.origin);
  });
}

let cache: { at: number; status: ExtensionStatus } | undefined;

export async function extensionStatus(force = false): Promise<ExtensionStatus> {
  if (typeof window === "undefined") return unavailable;
  if (!force && cache && (cache.status.available || Date.now() - cache.at < missCacheMs)) return cache.status;
  let status: ExtensionStatus;
  try {
    const answer = (await call<Record<string, unknown>>({ kind: "hello" }, helloLimitMs)) ?? {};
    status = {
      available: true,
      paired: answer.paired === true,
      extensionVersion: typeof answer.extensionVersion === "string" ? answer.extensionVersion : "",
      outdated: typeof answer.version === "number" ? answer.version < 1 : true,
    };
  } catch {
    status = unavailable;
  }
  cache = { at: Date.now(), status };
  return status;
}

/** Drops the status cache (tests, and a successful execute). */
export function resetExtensionStatus(): void {
  cache = undefined;
}

interface ExtensionResult {
  bodyBase64?: string;
  durationMs?: number;
  headers?: Array<{ name: string; value: string }>;
  status?: string;
  statusCode?: number;
  truncated?: boolean;
  droppedHeaders?: unknown[];
  timings?: unknown;
  sseEvents?: SseEvent[];
  streamStopped?: boolean;
}

export async function sendExtension(input: SendInput, stream?: StreamOptions): Promise<SendResult> {
  // Certificate skipping is not offered on this road: the flag is left out.
  const request: Record<string, unknown> = {
    method: input.method,
    url: input.url,
    headers: input.headers,
    bodyBase64: bytesToBase64(input.body),
    timeoutMs: input.timeoutMs,
    followRedirects: !input.disableRedirects,
  };
  let stopEvents = () => {};
  let onAbort: (() => void) | undefined;
  if (stream) {
    const callId = messageId("qs");
    request.callId = callId;
    stopEvents = listenToPage((data) => {
      const part = data.stream as { callId?: unknown; events?: unknown } | undefined;
      if (!part || part.callId !== callId || !Array.isArray(part.events)) return;
      stream.onEvents?.(part.events as SseEvent[]);
    });
    onAbort = () => {
      call({ kind: "cancel", callId }, cancelLimitMs).catch(() => {});
    };
  }
  // The execute message goes first, so a cancel always names a call the extension knows.
  const pending = call<ExtensionResult>({ kind: "execute", request }, input.timeoutMs + executeMarginMs);
  if (onAbort) {
    if (stream?.signal?.aborted) onAbort();
    else stream?.signal?.addEventListener("abort", onAbort);
  }
  try {
    const answer = (await pending) ?? {};
    resetExtensionStatus();
    const result: SendResult = {
      body: base64ToBytes(answer.bodyBase64 ?? ""),
      durationMs: answer.durationMs ?? 0,
      headers: answer.headers ?? [],
      status: answer.status ?? "",
      statusCode: answer.statusCode ?? 0,
      truncated: answer.truncated === true,
      sentVia: "extension",
    };
    if (answer.droppedHeaders !== undefined) result.droppedHeaders = answer.droppedHeaders;
    const timings = normaliseTimings(answer.timings);
    if (timings) result.timings = timings;
    if (Array.isArray(answer.sseEvents)) {
      result.sseEvents = answer.sseEvents;
      result.streamStopped = answer.streamStopped === true;
    }
    return result;
  } finally {
    stopEvents();
    if (onAbort) stream?.signal?.removeEventListener("abort", onAbort);
  }
}
