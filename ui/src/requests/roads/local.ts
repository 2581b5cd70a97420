// The host's own road: execute_http, or execute_http_stream with a channel whose event-stream
// pieces are parsed as they arrive, stopped by cancel_http.
import { callHost, createChannel } from "../../host/commands";
import { fromHttpResponse, toHttpRequest, withStreamEvents } from "./convert";
import { base64ToBytes } from "./base64";
import { EventStreamParser } from "./sse";
import { cancelledText } from "./strings";
import type { HttpStreamChunk, SendInput, SendResult, SseEvent, StreamOptions } from "./types";

let streamedCalls = 0;

function nextCallId(): string {
  streamedCalls += 1;
  return `http-${Date.now().toString(36)}-${streamedCalls}`;
}

export async function sendLocal(input: SendInput, stream?: StreamOptions): Promise<SendResult> {
  const request = toHttpRequest(input);
  if (!stream) {
    const response = await callHost("execute_http", { request });
    return fromHttpResponse(response, "local");
  }
  const { signal, onEvents } = stream;
  // The host's own sentence, as a plain text like every host rejection.
  if (signal?.aborted) throw cancelledText;
  const callId = nextCallId();
  const parser = new EventStreamParser();
  const seen: SseEvent[] = [];
  // The host delivers channel messages in order, so pieces go to the parser as they come.
  const channel = createChannel<HttpStreamChunk>((chunk) => {
    const events = parser.push(base64ToBytes(chunk.bodyBase64)).map((event) => ({ ...event, atMs: chunk.atMs }));
    if (events.length === 0) return;
    seen.push(...events);
    onEvents?.(events);
  });
  const onAbort = () => {
    callHost("cancel_http", { callId }).catch(() => {});
  };
  signal?.addEventListener("abort", onAbort);
  try {
    const response = await callHost("execute_http_stream", { request, callId, onChunk: channel });
    const result = fromHttpResponse(response, "local");
    return withStreamEvents(result, response.streamStopped, seen, result.durationMs);
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}
