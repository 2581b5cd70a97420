// The streamed call through the agent: JSON lines split anywhere (also inside a character), event
// pieces decoded across payloads, the events of the finished call, stopping with one cancel,
// and the failures of the stream.
import { beforeEach, describe, expect, it } from "vitest";
import { DesktopAgentError } from "../roads/desktop";
import type { SendInput, SseEvent, StreamOptions } from "../roads/types";
import { execute, resetCaches } from "./client";
import { fakeEnvironment, hello, json, pairingDesktop, type FakeEnvironment, type FakeHandler } from "./fake-agent";
import { agentTokenKey } from "./kinds";
import { answeredText, didNotAnswerText, noAgentText, noResultText, streamFailedText } from "./strings";

const token = "b".repeat(64);
const encoder = new TextEncoder();
const input: SendInput = { method: "GET", url: "http://127.0.0.1:9/events", headers: [], body: new Uint8Array(), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };

function b64(bytes: Uint8Array | string): string {
  return Buffer.from(typeof bytes === "string" ? encoder.encode(bytes) : bytes).toString("base64");
}

const eventStream = [{ name: "Content-Type", value: "text/event-stream" }, { name: "X-Note", value: "grüße" }];
function done(body: Uint8Array | string, more: Record<string, unknown> = {}) {
  return { done: { bodyBase64: b64(body), durationMs: 99, headers: eventStream, status: "200 OK", statusCode: 200, streamStopped: true, truncated: false, ...more } };
}

// "é" is C3 A9: its two bytes arrive in two chunk payloads.
const first = new Uint8Array([...encoder.encode("data: one\n\ndata: caf"), 0xc3]);
const second = new Uint8Array([0xa9, ...encoder.encode("\n\n")]);
const whole = new Uint8Array([...first, ...second, ...encoder.encode("data: late\n\n")]);
const fixture =
  [{ chunk: { atMs: 10, bodyBase64: b64(first) } }, { chunk: { atMs: 20, bodyBase64: b64(second) } }, done(whole)].map((line) => JSON.stringify(line)).join("\n") + "\n";

/** A 200 answer whose body arrives in the given pieces; `fail` errors the body after them. */
function streamOf(pieces: Array<Uint8Array | string>, { fail, hold }: { fail?: Error; hold?: Promise<void> } = {}): Response {
  const body = new ReadableStream<Uint8Array>({
    async start(controller) {
      for (const piece of pieces) controller.enqueue(typeof piece === "string" ? encoder.encode(piece) : piece);
      if (hold) await hold;
      if (fail) controller.error(fail);
      else controller.close();
    },
  });
  return new Response(body, { status: 200, headers: { "content-type": "application/x-ndjson" } });
}

const lines = (...values: unknown[]) => values.map((v) => (typeof v === "string" ? v : JSON.stringify(v))).join("\n") + "\n";

let f: FakeEnvironment;
function agent(stream: FakeHandler, routes: Record<string, FakeHandler> = {}) {
  f.agents.set(47811, pairingDesktop(token, { "POST /v1/execute-stream": stream, ...routes }));
}
function cancels(): unknown[] {
  return f.calls.filter((c) => c.path === "/v1/execute-stream/cancel").map((c) => JSON.parse(c.body!));
}

async function send(stream: StreamOptions = {}) {
  const batches: SseEvent[][] = [];
  const result = await execute(input, f.env, { onEvents: (events) => batches.push(events), ...stream });
  return { result, batches };
}

beforeEach(() => {
  resetCaches();
  f = fakeEnvironment();
  f.stored.set(agentTokenKey, token);
});

describe("streamed call", () => {
  it("posts the request with its call id, the token and no time-out", async () => {
    agent(() => streamOf([fixture]));
    await send();
    await send();
    const posts = f.calls.filter((c) => c.path === "/v1/execute-stream");
    const bodies = posts.map((c) => JSON.parse(c.body!));
    expect(Object.keys(bodies[0])).toEqual(["method", "url", "headers", "bodyBase64", "timeoutMs", "disableRedirects", "skipTlsVerification", "callId"]);
    const ids = bodies.map((b) => b.callId as string);
    expect(ids[0]).toMatch(/^web-lfls-\d+$/);
    expect(Number(ids[1].split("-")[2])).toBe(Number(ids[0].split("-")[2]) + 1);
    expect(posts[0].headers).toEqual({ "Content-Type": "application/json", Authorization: `Bearer ${token}` });
    expect(posts[0].init).toMatchObject({ method: "POST", cache: "no-store", credentials: "omit", targetAddressSpace: "loopback" });
    expect(posts[0].init.signal).toBeUndefined();
  });

  const expected = {
    batches: [[{ event: "", data: "one", id: "", atMs: 10 }], [{ event: "", data: "café", id: "", atMs: 20 }]],
    sseEvents: [
      { event: "", data: "one", id: "", atMs: 10 },
      { event: "", data: "café", id: "", atMs: 20 },
      // Seen only in the finished body: it takes the call's duration.
      { event: "", data: "late", id: "", atMs: 99 },
    ],
  };

  it("the same events and result however the lines are split, down to single bytes", async () => {
    const bytes = encoder.encode(fixture);
    const splits: Array<Uint8Array[]> = [[...bytes].map((b) => new Uint8Array([b]))];
    for (let at = 1; at < bytes.length; at += 1) splits.push([bytes.subarray(0, at), bytes.subarray(at)]);
    for (const pieces of splits) {
      agent(() => streamOf(pieces));
      const { result, batches } = await send();
      expect(batches).toEqual(expected.batches);
      expect(result.sseEvents).toEqual(expected.sseEvents);
      expect(result.streamStopped).toBe(true);
      expect(result.headers).toEqual(eventStream);
      expect(Buffer.from(result.body).equals(Buffer.from(whole))).toBe(true);
    }
  });

  it.each([
    ["an answer that is no event stream", { headers: [{ name: "content-type", value: "application/json" }] }],
    ["a done line without streamStopped", { streamStopped: undefined }],
  ])("%s: no events are added to the result", async (_label, more) => {
    agent(() => streamOf([lines(done("data: x\n\n", more))]));
    const { result } = await send();
    expect(result.sseEvents).toBeUndefined();
    expect(result.streamStopped).toBeUndefined();
  });

  it("an agent without the sse feature gets a plain call: no events before the result", async () => {
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ features: ["http", "grpc"] }), "POST /v1/execute": () => json(200, done("data: x\n\n").done) }));
    const { result, batches } = await send();
    expect(batches).toEqual([]);
    expect(result.statusCode).toBe(200);
    expect(f.log()).toEqual(["47811 GET /v1/hello", "47811 POST /v1/execute"]);
  });
});

describe("stopping", () => {
  it("an abort posts the cancel route once with the call's id; the stream still ends with its answer", async () => {
    let release: () => void = () => {};
    const hold = new Promise<void>((resolve) => (release = resolve));
    agent(() => streamOfLater(hold), {
      "POST /v1/execute-stream/cancel": () => {
        release();
        return json(200, { cancelled: true });
      },
    });
    const controller = new AbortController();
    // Stopped from the first event on, as a user's Stop; aborting twice changes nothing.
    const { result } = await send({ signal: controller.signal, onEvents: () => controller.abort() });
    controller.abort();
    const id = JSON.parse(f.calls.find((c) => c.path === "/v1/execute-stream")!.body!).callId;
    expect(cancels()).toEqual([{ callId: id }]);
    expect(f.calls.find((c) => c.path === "/v1/execute-stream/cancel")!.headers).toEqual({ "Content-Type": "application/json", Authorization: `Bearer ${token}` });
    expect(result.streamStopped).toBe(true);
  });

  it("a signal aborted before the call posts the cancel once", async () => {
    agent(() => streamOf([fixture]), { "POST /v1/execute-stream/cancel": () => json(200, { cancelled: false }) });
    const controller = new AbortController();
    controller.abort();
    await send({ signal: controller.signal });
    expect(cancels().length).toBe(1);
  });

  it("after the call the abort listener is gone: a later abort posts nothing", async () => {
    agent(() => streamOf([fixture]));
    const controller = new AbortController();
    await send({ signal: controller.signal });
    controller.abort();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(cancels()).toEqual([]);
  });

  it("a failing cancel does not fail the call", async () => {
    agent(() => streamOf([fixture]), { "POST /v1/execute-stream/cancel": () => Promise.reject(new TypeError("Failed to fetch")) });
    const controller = new AbortController();
    controller.abort();
    expect((await send({ signal: controller.signal })).result.statusCode).toBe(200);
  });
});

// The stream of the first test of "stopping": one event, then (once cancelled) the stopped answer.
function streamOfLater(hold: Promise<void>): Response {
  const body = new ReadableStream<Uint8Array>({
    async start(controller) {
      controller.enqueue(encoder.encode(lines({ chunk: { atMs: 1, bodyBase64: b64("data: 1\n\n") } })));
      await hold;
      controller.enqueue(encoder.encode(lines(done("data: 1\n\n"))));
      controller.close();
    },
  });
  return new Response(body, { status: 200 });
}

describe("stream failures", () => {
  it.each<[string, string, string, string]>([
    ["request_failed", lines({ error: { code: "request_failed", message: "The request timed out" } }), "request_failed", "The request timed out"],
    ["another code", lines({ error: { code: "internal", message: "Internal error" } }), "internal", "Internal error"],
    ["no message", lines({ error: {} }), "internal", streamFailedText],
    ["no final line", lines({ chunk: { atMs: 1, bodyBase64: b64("data: 1\n\n") } }), "internal", noResultText],
    ["a final line without its line feed", JSON.stringify(done("")), "internal", noResultText],
  ])("an error line with %s", async (_label, body, code, message) => {
    agent(() => streamOf([body]));
    const error = await send().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DesktopAgentError);
    expect(error).toMatchObject({ code, message });
  });

  it("a line that is not JSON fails the call with the parse error", async () => {
    agent(() => streamOf([lines({ chunk: { atMs: 1, bodyBase64: "" } }, "not json", done(""))]));
    await expect(send()).rejects.toThrow(SyntaxError);
  });

  it("a body that breaks off: the agent did not answer, and it is looked for again", async () => {
    agent(() => streamOf([lines({ chunk: { atMs: 1, bodyBase64: "" } })], { fail: new TypeError("network error") }));
    const error = await send().catch((e: unknown) => e);
    expect(error).toMatchObject({ code: "unavailable", message: didNotAnswerText("network error") });
    f.agents.delete(47811);
    expect(await send().catch((e: unknown) => e)).toMatchObject({ code: "unavailable", message: noAgentText });
  });

  it("401: one new pairing, then the stream once more", async () => {
    f.stored.set(agentTokenKey, "old");
    f.agents.set(47811, pairingDesktop(token, {
      "GET /v1/hello": () => hello({ paired: true }),
      "POST /v1/execute-stream": (call) => (call.headers.Authorization === `Bearer ${token}` ? streamOf([fixture]) : json(401, { error: { code: "not_paired", message: "no" } })),
    }));
    const { result } = await send();
    expect(result.sseEvents?.length).toBe(3);
    expect(f.log().filter((line) => line.endsWith("/v1/execute-stream")).length).toBe(2);
    expect(f.display.shown.length).toBe(1);
  });

  it.each<[string, FakeHandler, string, string]>([
    ["still 401", () => json(401, { error: { code: "not_paired", message: "Not allowed." } }), "not_paired", "Not allowed."],
    ["500 with a message", () => json(500, { error: { code: "internal", message: "Internal error" } }), "internal", "Internal error"],
    ["502 request_failed", () => json(502, { error: { code: "request_failed", message: "x" } }), "internal", "x"],
    ["no body", () => new Response(null, { status: 200 }), "internal", answeredText(200)],
    ["a refused connection", () => Promise.reject(new TypeError("Failed to fetch")), "unavailable", didNotAnswerText("Failed to fetch")],
  ])("%s", async (_label, handler, code, message) => {
    agent(handler);
    expect(await send().catch((e: unknown) => e)).toMatchObject({ name: "DesktopAgentError", code, message });
  });
});
