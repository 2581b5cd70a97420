// HTTP requests through the agent: the plain call, or for an event stream the streamed call whose
// JSON lines bring the stream's pieces as they arrive and the whole answer at the end.
import { base64ToBytes } from "../roads/base64";
import { responseResult, toHttpRequest, withStreamEvents } from "../roads/convert";
import { DesktopAgentError, type FoundDesktopAgent } from "../roads/desktop";
import { EventStreamParser } from "../roads/sse";
import type { HttpRequest, HttpResponse, HttpStreamChunk, SendInput, SendResult, SseEvent, StreamOptions } from "../roads/types";
import { answerError, notAnswering, plainCall, ready } from "./calls";
import { storedToken, type AgentEnvironment } from "./environment";
import { pair } from "./pairing";
import { agentErrorCode, agentErrorMessage, agentInit, agentRequest, agentUrl, jsonObject } from "./request";
import { status } from "./status";
import { noResultText, streamFailedText } from "./strings";

export type AgentSendResult = Omit<SendResult, "sentVia">;

let streamedCalls = 0;

interface StreamLine {
  chunk?: HttpStreamChunk;
  error?: unknown;
  done?: HttpResponse;
}

export async function execute(input: SendInput, env: AgentEnvironment, stream?: StreamOptions): Promise<AgentSendResult> {
  const request = toHttpRequest(input);
  if (stream) {
    const agent = await status(false, env);
    if (agent.available && agent.sse) return streamedCall(env, request, stream);
  }
  return responseResult((await plainCall(env, "/v1/execute", JSON.stringify(request), "http")) as unknown as HttpResponse);
}

async function postStream(env: AgentEnvironment, agent: FoundDesktopAgent, body: string): Promise<Response> {
  try {
    return await env.fetch(
      agentUrl(agent.port, "/v1/execute-stream"),
      agentInit({ "Content-Type": "application/json", Authorization: `Bearer ${storedToken(env)}` }, { method: "POST", body }),
    );
  } catch (failure) {
    throw notAnswering(failure);
  }
}

async function refused(response: Response): Promise<DesktopAgentError> {
  let text = "";
  try {
    text = await response.text();
  } catch {
    // An unreadable answer has no message of its own.
  }
  const failure = answerError({ status: response.status, body: jsonObject(text) });
  return response.status === 401 ? failure : new DesktopAgentError("internal", failure.message);
}

async function streamedCall(env: AgentEnvironment, request: HttpRequest, stream: StreamOptions): Promise<AgentSendResult> {
  const agent = await ready(env, "http");
  streamedCalls += 1;
  const callId = `web-${env.now().toString(36)}-${streamedCalls}`;
  const body = JSON.stringify({ ...request, callId });
  let response = await postStream(env, agent, body);
  if (response.status === 401) {
    await pair(env, agent);
    response = await postStream(env, agent, body);
  }
  if (response.status !== 200 || !response.body) throw await refused(response);

  const { signal, onEvents } = stream;
  let cancelPosted = false;
  const onAbort = () => {
    if (cancelPosted) return;
    cancelPosted = true;
    agentRequest(env, agent.port, "/v1/execute-stream/cancel", { method: "POST", body: JSON.stringify({ callId }) }).catch(() => {});
  };
  signal?.addEventListener("abort", onAbort);
  if (signal?.aborted) onAbort();
  const reader = response.body.getReader();
  try {
    const lines = new TextDecoder("utf-8");
    const parser = new EventStreamParser();
    const seen: SseEvent[] = [];
    let text = "";
    for (;;) {
      let piece: ReadableStreamReadResult<Uint8Array>;
      try {
        piece = await reader.read();
      } catch (failure) {
        throw notAnswering(failure);
      }
      if (piece.done) break;
      text += lines.decode(piece.value, { stream: true });
      let end: number;
      while ((end = text.indexOf("\n")) >= 0) {
        const line = text.slice(0, end).trim();
        text = text.slice(end + 1);
        if (line === "") continue;
        const value = JSON.parse(line) as StreamLine | null;
        if (value === null || typeof value !== "object") continue;
        if (value.chunk) {
          const atMs = value.chunk.atMs;
          const events = parser.push(base64ToBytes(value.chunk.bodyBase64 ?? "")).map((event) => ({ ...event, atMs }));
          if (events.length > 0) {
            seen.push(...events);
            onEvents?.(events);
          }
        } else if (value.error) {
          const failure = { error: value.error };
          const code = agentErrorCode(failure) === "request_failed" ? "request_failed" : "internal";
          throw new DesktopAgentError(code, agentErrorMessage(failure) ?? streamFailedText);
        } else if (value.done) {
          const result = responseResult(value.done);
          return withStreamEvents(result, value.done.streamStopped, seen, result.durationMs);
        }
      }
    }
    throw new DesktopAgentError("internal", noResultText);
  } finally {
    signal?.removeEventListener("abort", onAbort);
    reader.cancel().catch(() => {});
  }
}
