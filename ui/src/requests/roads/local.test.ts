// The host road against the fake bridge: the request's seven keys, streamed call ids, events as
// chunks arrive, Stop through cancel_http, the listener's removal, and host rejections unchanged.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../host/fake";
import { sendLocal } from "./local";
import type { HttpResponse as HttpResponseWire, SendInput } from "./types";

const b64 = (text: string) => btoa(text);

const input: SendInput = {
  method: "post",
  url: "http://127.0.0.1:9/x",
  headers: [{ name: "A", value: "1" }, { name: "A", value: "2" }],
  body: new TextEncoder().encode("hi"),
  timeoutMs: 1234,
  disableRedirects: true,
  skipTlsVerification: false,
};

function response(overrides: Partial<HttpResponseWire> = {}): HttpResponseWire {
  return {
    statusCode: 200,
    status: "200 OK",
    headers: [{ name: "Content-Type", value: "text/event-stream" }],
    bodyBase64: b64("data: 1\n\ndata: 2\n\ndata: 3\n\n"),
    durationMs: 40,
    truncated: false,
    timings: { waitMs: 3, downloadMs: 1, totalMs: 4, protocol: "HTTP/1.1", coarse: true },
    ...overrides,
  };
}

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});
afterEach(() => fake.uninstall());

describe("local road", () => {
  it("a plain call sends all seven keys and converts the answer", async () => {
    fake.answer("execute_http", () => response({ headers: [{ name: "x", value: "y" }], bodyBase64: b64("ok"), truncated: true }));
    const result = await sendLocal(input);
    expect(fake.calls).toEqual([
      {
        cmd: "execute_http",
        args: {
          request: {
            method: "post", url: "http://127.0.0.1:9/x", headers: input.headers, bodyBase64: b64("hi"),
            timeoutMs: 1234, disableRedirects: true, skipTlsVerification: false,
          },
        },
      },
    ]);
    // Compared as text: jsdom's and Node's byte arrays are different classes.
    expect({ ...result, body: new TextDecoder().decode(result.body) }).toEqual({
      body: "ok",
      durationMs: 40,
      headers: [{ name: "x", value: "y" }],
      status: "200 OK",
      statusCode: 200,
      truncated: true,
      sentVia: "local",
      timings: { blockedMs: 0, dnsMs: 0, connectMs: 0, tlsMs: 0, sendMs: 0, waitMs: 3, downloadMs: 1, totalMs: 4, connectionReused: false, protocol: "HTTP/1.1", redirects: 0, coarse: true },
    });
  });

  it("a host rejection reaches the caller as the same text, not an Error", async () => {
    fake.answer("execute_http", () => {
      throw "Could not connect: Connection refused";
    });
    await expect(sendLocal(input)).rejects.toBe("Could not connect: Connection refused");
  });

  it("an abort before the start fails at once and invokes nothing", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(sendLocal(input, { signal: controller.signal })).rejects.toBe("The request was cancelled");
    expect(fake.calls).toEqual([]);
  });

  it("streams events per chunk with its atMs, stops through cancel_http and removes the listener", async () => {
    let finish: (value: HttpResponseWire) => void = () => {};
    fake.answer("execute_http_stream", () => new Promise<HttpResponseWire>((resolve) => (finish = resolve)));
    fake.answer("cancel_http", () => true);
    const controller = new AbortController();
    const remove = vi.spyOn(controller.signal, "removeEventListener");
    const batches: Array<Array<{ data: string; atMs: number }>> = [];
    const pending = sendLocal(input, { signal: controller.signal, onEvents: (events) => batches.push(events) });
    await vi.waitFor(() => expect(fake.calls).toHaveLength(1));

    const { callId, request } = fake.calls[0].args as { callId: string; request: unknown };
    expect(callId).toMatch(/^http-[0-9a-z]+-\d+$/);
    expect(request).toMatchObject({ method: "post", bodyBase64: b64("hi") });
    const channel = fake.channelOf(0, "onChunk");
    // Delivered out of order: the channel holds the later one back.
    channel.deliver(1, { bodyBase64: b64("data: 2\n\ndata: 3\n"), atMs: 20 });
    channel.deliver(0, { bodyBase64: b64("data: 1\n\n"), atMs: 10 });
    expect(batches.map((b) => b.map((e) => [e.data, e.atMs]))).toEqual([[["1", 10]], [["2", 20]]]);

    controller.abort();
    await vi.waitFor(() => expect(fake.calls.map((c) => c.cmd)).toEqual(["execute_http_stream", "cancel_http"]));
    expect(fake.calls[1].args).toEqual({ callId });
    channel.end(2);
    finish(response({ streamStopped: true }));
    const result = await pending;

    expect(result.streamStopped).toBe(true);
    // Fewer events were seen while streaming than the body holds: the third takes the duration.
    expect(result.sseEvents).toEqual([
      { event: "", data: "1", id: "", atMs: 10 },
      { event: "", data: "2", id: "", atMs: 20 },
      { event: "", data: "3", id: "", atMs: 40 },
    ]);
    expect(remove).toHaveBeenCalledWith("abort", expect.any(Function));
  });

  it("a streamed call whose answer is not an event stream has no events", async () => {
    fake.answer("execute_http_stream", () => response({ headers: [{ name: "content-type", value: "application/json" }], streamStopped: false }));
    const result = await sendLocal(input, { onEvents: () => {} });
    expect(result).not.toHaveProperty("sseEvents");
    expect(result).not.toHaveProperty("streamStopped");
  });

  it("the first content-type header decides, in any case of its name", async () => {
    fake.answer("execute_http_stream", () =>
      response({ headers: [{ name: "CONTENT-TYPE", value: "text/event-stream" }, { name: "content-type", value: "text/plain" }], streamStopped: false }),
    );
    expect((await sendLocal(input, {})).sseEvents).toHaveLength(3);
  });

  it("a rejected stream removes the listener too, and an abort after the end sends nothing", async () => {
    fake.answer("execute_http_stream", () => {
      throw "The request was cancelled";
    });
    const controller = new AbortController();
    await expect(sendLocal(input, { signal: controller.signal })).rejects.toBe("The request was cancelled");
    controller.abort();
    await Promise.resolve();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["execute_http_stream"]);
  });

  it("each streamed call takes the next counter value", async () => {
    fake.answer("execute_http_stream", () => response({ streamStopped: false }));
    await sendLocal(input, {});
    await sendLocal(input, {});
    const [first, second] = fake.calls.map((c) => Number(String(c.args.callId).split("-")[2]));
    expect(second).toBe(first + 1);
  });
});
