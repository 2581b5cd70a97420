// Conversions the roads share: the send input as the host's HTTP request, the host's response as
// a send result, and the events of a finished event-stream call.
import { base64ToBytes, bytesToBase64 } from "./base64";
import { contentTypeOf, finalEvents, isEventStreamType } from "./sse";
import { normaliseTimings } from "./timings";
import type { HttpRequest, HttpResponse, SendInput, SendResult, SentVia, SseEvent } from "./types";

export function toHttpRequest(input: SendInput): HttpRequest {
  return {
    method: input.method,
    url: input.url,
    headers: input.headers,
    bodyBase64: bytesToBase64(input.body),
    timeoutMs: input.timeoutMs,
    disableRedirects: input.disableRedirects,
    skipTlsVerification: input.skipTlsVerification,
  };
}

/** The host's response as the send result of a road that adds its own `sentVia`. */
export function responseResult(response: HttpResponse): Omit<SendResult, "sentVia"> {
  const result: Omit<SendResult, "sentVia"> = {
    body: base64ToBytes(response.bodyBase64 ?? ""),
    durationMs: response.durationMs,
    headers: response.headers ?? [],
    status: response.status,
    statusCode: response.statusCode,
    truncated: response.truncated === true,
  };
  const timings = normaliseTimings(response.timings);
  if (timings) result.timings = timings;
  return result;
}

export function fromHttpResponse(response: HttpResponse, sentVia: SentVia): SendResult {
  return { ...responseResult(response), sentVia };
}

/** Adds the whole-body events when the answer is an event stream that says whether it was stopped. */
export function withStreamEvents<R extends Omit<SendResult, "sentVia">>(result: R, streamStopped: boolean | undefined, seen: SseEvent[], fallbackMs: number): R {
  if (streamStopped === undefined || !isEventStreamType(contentTypeOf(result.headers))) return result;
  return { ...result, sseEvents: finalEvents(result.body, seen, fallbackMs), streamStopped };
}
