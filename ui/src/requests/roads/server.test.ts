// The server road over Connect's in-memory router: the plain call's conversion, the streamed
// call's head, chunk and done rules, a stopped stream, a missing head, and the one plain retry.
import { describe, expect, it, vi } from "vitest";
import { Code, ConnectError, createClient, createRouterTransport, type ServiceImpl } from "@connectrpc/connect";
import { QuelvarService } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { sendServer } from "./server";
import type { SendInput } from "./types";

type Impl = Partial<ServiceImpl<typeof QuelvarService>>;

function clientWith(impl: Impl) {
  const transport = createRouterTransport(({ service }) => service(QuelvarService, impl));
  return createClient(QuelvarService, transport);
}

const input: SendInput = {
  method: "POST",
  url: "https://api.example.test/x",
  headers: [{ name: "A", value: "1" }],
  body: new TextEncoder().encode("in"),
  timeoutMs: 900,
  disableRedirects: true,
  skipTlsVerification: true,
};

const enc = (text: string) => new TextEncoder().encode(text);
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
const sse = [{ name: "content-type", value: "text/event-stream" }];

const fullTimings = { blockedMs: 1, dnsMs: 2, connectMs: 3, tlsMs: 4, sendMs: 5, waitMs: 6, downloadMs: 7, totalMs: 28, connectionReused: true, protocol: "HTTP/2", redirects: 1 };

describe("server road, plain call", () => {
  it("sends the input field for field and copies every timing field", async () => {
    const seen: unknown[] = [];
    const client = clientWith({
      executeHttpRequest(req) {
        const { method, url, timeoutMs, skipTlsVerification, disableRedirects } = req;
        seen.push({ method, url, timeoutMs, skipTlsVerification, disableRedirects, body: text(req.body), headers: req.headers.map((h) => [h.name, h.value]) });
        return { statusCode: 404, status: "404 Not Found", headers: [{ name: "x", value: "y" }], body: enc("nope"), durationMs: 31n, timings: fullTimings };
      },
    });
    const result = await sendServer(input, undefined, client);
    expect(seen).toEqual([{ method: "POST", url: "https://api.example.test/x", headers: [["A", "1"]], body: "in", timeoutMs: 900, skipTlsVerification: true, disableRedirects: true }]);
    expect({ ...result, body: text(result.body) }).toEqual({
      body: "nope", durationMs: 31, headers: [{ name: "x", value: "y" }], status: "404 Not Found", statusCode: 404, truncated: false, sentVia: "server", timings: fullTimings,
    });
  });

  it("an answer whose phases are all zero has no timings", async () => {
    const client = clientWith({ executeHttpRequest: () => ({ statusCode: 200, status: "OK", timings: { totalMs: 5 } }) });
    expect(await sendServer(input, undefined, client)).not.toHaveProperty("timings");
  });
});

describe("server road, streamed call", () => {
  it("head, chunks and done: the body from the chunks, duration and timings from done, live events", async () => {
    const client = clientWith({
      async *streamHttpRequest() {
        yield { part: { case: "head", value: { statusCode: 200, status: "200 OK", headers: sse } } };
        yield { part: { case: "chunk", value: { data: enc("data: 1\n\nda"), atMs: 5n } } };
        yield { part: { case: "chunk", value: { data: enc("ta: 2\n\ndata: 3"), atMs: 9n } } };
        yield { part: { case: "done", value: { statusCode: 200, status: "ignored", body: enc("ignored"), durationMs: 77n, timings: { waitMs: 4 } } } };
      },
    });
    const batches: Array<Array<[string, number]>> = [];
    const result = await sendServer(input, { onEvents: (events) => batches.push(events.map((e) => [e.data, e.atMs])) }, client);
    expect(batches).toEqual([[["1", 5]], [["2", 9]]]);
    expect(text(result.body)).toBe("data: 1\n\ndata: 2\n\ndata: 3");
    expect(result).toMatchObject({ status: "200 OK", statusCode: 200, durationMs: 77, streamStopped: false, timings: { waitMs: 4 } });
    expect(result.sseEvents!.map((e) => [e.data, e.atMs])).toEqual([["1", 5], ["2", 9], ["3", 9]]);
  });

  it("a done without a duration leaves the one measured from the call's start", async () => {
    const client = clientWith({
      async *streamHttpRequest() {
        yield { part: { case: "head", value: { statusCode: 200, status: "200 OK", headers: [] } } };
        await new Promise((resolve) => setTimeout(resolve, 30));
        yield { part: { case: "done", value: { statusCode: 200 } } };
      },
    });
    expect((await sendServer(input, {}, client)).durationMs).toBeGreaterThanOrEqual(25);
  });

  it("done without a head is the plain answer", async () => {
    const client = clientWith({
      async *streamHttpRequest() {
        yield { part: { case: "done", value: { statusCode: 201, status: "201 Created", headers: sse, body: enc("data: x\n\n"), durationMs: 3n } } };
      },
    });
    const result = await sendServer(input, {}, client);
    expect({ ...result, body: text(result.body) }).toEqual({ body: "data: x\n\n", durationMs: 3, headers: sse, status: "201 Created", statusCode: 201, truncated: false, sentVia: "server" });
  });

  it("a stream that ends without done or head fails with the no-response text", async () => {
    const client = clientWith({
      // eslint-disable-next-line require-yield
      async *streamHttpRequest() {
        return;
      },
    });
    await expect(sendServer(input, {}, client)).rejects.toThrow("The server ended the call without a response.");
  });

  it("a stream that ends after a head without done answers with what arrived, not stopped", async () => {
    const client = clientWith({
      async *streamHttpRequest() {
        yield { part: { case: "head", value: { statusCode: 200, status: "200 OK", headers: sse } } };
        yield { part: { case: "chunk", value: { data: enc("data: 1\n\n"), atMs: 2n } } };
      },
    });
    const result = await sendServer(input, {}, client);
    expect(result).toMatchObject({ streamStopped: false, sseEvents: [{ data: "1", atMs: 2 }] });
  });

  it("stopped after the head: what arrived, with streamStopped true", async () => {
    const controller = new AbortController();
    const client = clientWith({
      async *streamHttpRequest(_req, context) {
        yield { part: { case: "head", value: { statusCode: 200, status: "200 OK", headers: sse } } };
        yield { part: { case: "chunk", value: { data: enc("data: 1\n\n"), atMs: 2n } } };
        await new Promise((resolve) => context.signal.addEventListener("abort", resolve));
      },
    });
    const result = sendServer(input, { signal: controller.signal, onEvents: () => controller.abort() }, client);
    await expect(result).resolves.toMatchObject({ streamStopped: true, sseEvents: [{ data: "1", atMs: 2 }] });
  });

  it("stopped before any head: the failure passes on", async () => {
    const controller = new AbortController();
    const client = clientWith({
      // eslint-disable-next-line require-yield
      async *streamHttpRequest(_req, context) {
        await new Promise((resolve) => context.signal.addEventListener("abort", resolve));
      },
    });
    const pending = sendServer(input, { signal: controller.signal }, client);
    setTimeout(() => controller.abort(), 10);
    const failure = await pending.catch((e: unknown) => e);
    expect(ConnectError.from(failure).code).toBe(Code.Canceled);
  });

  it("'unimplemented' is repeated once as the plain call", async () => {
    const streamCalls = vi.fn();
    const client = clientWith({
      executeHttpRequest: () => ({ statusCode: 200, status: "200 OK", body: enc("full") }),
      // eslint-disable-next-line require-yield
      async *streamHttpRequest() {
        streamCalls();
        throw new ConnectError("not here", Code.Unimplemented);
      },
    });
    const result = await sendServer(input, {}, client);
    expect([streamCalls.mock.calls.length, text(result.body), result.sentVia]).toEqual([1, "full", "server"]);
  });

  it("another failure of the streamed call passes on unchanged", async () => {
    const failure = new ConnectError("destination address is not allowed", Code.PermissionDenied);
    const plain = vi.fn();
    const client = clientWith({
      executeHttpRequest: plain,
      // eslint-disable-next-line require-yield
      async *streamHttpRequest() {
        throw failure;
      },
    });
    const error = await sendServer(input, {}, client).catch((e: unknown) => e);
    expect(ConnectError.from(error)).toMatchObject({ code: Code.PermissionDenied, rawMessage: "destination address is not allowed" });
    expect(plain).not.toHaveBeenCalled();
  });
});
