// The product server's road: ExecuteHttpRequest, or StreamHttpRequest (head, chunks, done) for
// callers that show a live stream, falling back to the plain call on servers without it.
import { Code, ConnectError, type Client } from "@connectrpc/connect";
import { quelvarClient } from "../../server/clients";
import { QuelvarService, type ExecuteHttpRequestResponse, type HttpTimings } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { withStreamEvents } from "./convert";
import { EventStreamParser } from "./sse";
import { serverNoResponseText } from "./strings";
import { normaliseTimings } from "./timings";
import type { Header, SendInput, SendResult, SseEvent, StreamOptions } from "./types";

export type QuelvarClient = Client<typeof QuelvarService>;

function defaultClient(): QuelvarClient {
  return quelvarClient();
}

function message(input: SendInput) {
  return {
    method: input.method,
    url: input.url,
    headers: input.headers.map((h) => ({ name: h.name, value: h.value })),
    body: input.body,
    timeoutMs: input.timeoutMs,
    skipTlsVerification: input.skipTlsVerification,
    disableRedirects: input.disableRedirects,
  };
}

function timingsOf(timings: HttpTimings | undefined) {
  if (!timings) return undefined;
  const { blockedMs, dnsMs, connectMs, tlsMs, sendMs, waitMs, downloadMs, totalMs, connectionReused, protocol, redirects } = timings;
  return normaliseTimings({ blockedMs, dnsMs, connectMs, tlsMs, sendMs, waitMs, downloadMs, totalMs, connectionReused, protocol, redirects });
}

function headersOf(list: Array<{ name: string; value: string }>): Header[] {
  return list.map((h) => ({ name: h.name, value: h.value }));
}

function fromAnswer(answer: ExecuteHttpRequestResponse): SendResult {
  const result: SendResult = {
    body: answer.body,
    durationMs: Number(answer.durationMs),
    headers: headersOf(answer.headers),
    status: answer.status,
    statusCode: answer.statusCode,
    truncated: false,
    sentVia: "server",
  };
  const timings = timingsOf(answer.timings);
  if (timings) result.timings = timings;
  return result;
}

function joined(chunks: Uint8Array[]): Uint8Array {
  const body = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    body.set(chunk, at);
    at += chunk.length;
  }
  return body;
}

async function streamed(client: QuelvarClient, input: SendInput, stream: StreamOptions): Promise<SendResult> {
  const { signal, onEvents } = stream;
  const started = performance.now();
  const parser = new EventStreamParser();
  const seen: SseEvent[] = [];
  const chunks: Uint8Array[] = [];
  let lastAtMs = 0;
  let head: { statusCode: number; status: string; headers: Header[] } | undefined;

  const answer = (streamStopped: boolean, done?: ExecuteHttpRequestResponse): SendResult => {
    const result: SendResult = {
      body: joined(chunks),
      durationMs: done && done.durationMs > 0n ? Number(done.durationMs) : Math.round(performance.now() - started),
      headers: head!.headers,
      status: head!.status,
      statusCode: head!.statusCode,
      truncated: false,
      sentVia: "server",
    };
    const timings = timingsOf(done?.timings);
    if (timings) result.timings = timings;
    return withStreamEvents(result, streamStopped, seen, lastAtMs);
  };

  try {
    for await (const part of client.streamHttpRequest({ request: message(input) }, { signal })) {
      switch (part.part.case) {
        case "head":
          head = { statusCode: part.part.value.statusCode, status: part.part.value.status, headers: headersOf(part.part.value.headers) };
          break;
        case "chunk": {
          const atMs = Number(part.part.value.atMs);
          lastAtMs = atMs;
          chunks.push(part.part.value.data);
          const events = parser.push(part.part.value.data).map((event) => ({ ...event, atMs }));
          if (events.length > 0) {
            seen.push(...events);
            onEvents?.(events);
          }
          break;
        }
        case "done":
          return head ? answer(false, part.part.value) : fromAnswer(part.part.value);
      }
    }
  } catch (error) {
    if (head && signal?.aborted) return answer(true);
    throw error;
  }
  if (head) return answer(signal?.aborted === true);
  throw new Error(serverNoResponseText);
}

export async function sendServer(input: SendInput, stream?: StreamOptions, client: QuelvarClient = defaultClient()): Promise<SendResult> {
  if (stream) {
    try {
      return await streamed(client, input, stream);
    } catch (error) {
      // Older servers do not have the streamed call: one plain call instead.
      if (!(error instanceof ConnectError && error.code === Code.Unimplemented)) throw error;
    }
  }
  return fromAnswer(await client.executeHttpRequest(message(input)));
}
