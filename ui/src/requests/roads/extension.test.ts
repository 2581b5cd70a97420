// The extension road under jsdom with a stand-in extension: message shapes, the source and
// origin check, the status cache, errors with their codes, the call limits, stream events, cancel.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { extensionStatus, ExtensionError, resetExtensionStatus, sendExtension } from "./extension";
import { installFakeExtension, type FakeExtension } from "./fake-extension";
import type { SendInput } from "./types";

const input: SendInput = {
  method: "PUT",
  url: "http://localhost:1/x",
  headers: [{ name: "A", value: "1" }],
  body: new TextEncoder().encode("body"),
  timeoutMs: 5_000,
  disableRedirects: true,
  skipTlsVerification: true,
};

let extension: FakeExtension | undefined;
beforeEach(() => resetExtensionStatus());
afterEach(() => {
  extension?.remove();
  extension = undefined;
  vi.useRealTimers();
});

describe("extension status", () => {
  it("an answer to hello means available, with its fields", async () => {
    extension = installFakeExtension(() => ({ ok: true, result: { version: 0, paired: true, extensionVersion: "0.9.1" } }));
    expect(await extensionStatus()).toEqual({ available: true, paired: true, extensionVersion: "0.9.1", outdated: true });
    expect(extension.calls).toEqual([{ kind: "hello" }]);
  });

  it("once found it is reused for the page's life unless forced", async () => {
    extension = installFakeExtension(() => ({ ok: true, result: { version: 1 } }));
    await extensionStatus();
    await extensionStatus();
    expect(extension.calls).toHaveLength(1);
    await extensionStatus(true);
    expect(extension.calls).toHaveLength(2);
  });

  it("a successful execute drops the status, so the next status asks again", async () => {
    extension = installFakeExtension((call) => ({ ok: true, result: call.kind === "hello" ? { version: 1 } : {} }));
    await extensionStatus();
    await sendExtension(input);
    await extensionStatus();
    expect(extension.calls.map((c) => c.kind)).toEqual(["hello", "execute", "hello"]);
  });

  it("no answer within 800 ms is unavailable, and that is reused for 5 seconds", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const status = extensionStatus();
    await vi.advanceTimersByTimeAsync(799);
    extension = installFakeExtension(() => ({ ok: true, result: { version: 1 } }));
    await vi.advanceTimersByTimeAsync(1);
    expect((await status).available).toBe(false);
    await vi.advanceTimersByTimeAsync(4_000);
    expect((await extensionStatus()).available).toBe(false);
    expect(extension.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1_001);
    const again = extensionStatus();
    await vi.advanceTimersByTimeAsync(1);
    expect((await again).available).toBe(true);
  });

  it.each([
    ["another window", { source: null }],
    ["another origin", { origin: "https://evil.example" }],
  ])("an answer from %s is not accepted", async (_name, from) => {
    const calls: unknown[] = [];
    const handler = (event: MessageEvent) => {
      const data = event.data as { direction?: string; id?: string };
      if (data?.direction !== "to-extension") return;
      calls.push(data);
      setTimeout(() => extension!.post({ id: data.id, ok: true, result: { version: 1 } }, from), 0);
    };
    extension = installFakeExtension(() => undefined);
    window.addEventListener("message", handler);
    try {
      expect((await extensionStatus()).available).toBe(false);
      expect(calls).toHaveLength(1);
    } finally {
      window.removeEventListener("message", handler);
    }
  });
});

describe("extension execute", () => {
  it("sends followRedirects, no certificate flag, and converts the result", async () => {
    extension = installFakeExtension((call) =>
      call.kind === "execute"
        ? {
            ok: true,
            result: {
              bodyBase64: btoa("answer"), durationMs: 12, headers: [{ name: "x", value: "y" }], status: "201 Created",
              statusCode: 201, truncated: false, droppedHeaders: ["cookie"], timings: { totalMs: 3 },
            },
          }
        : undefined,
    );
    const result = await sendExtension(input);
    expect(extension.calls).toEqual([
      {
        kind: "execute",
        request: { method: "PUT", url: "http://localhost:1/x", headers: [{ name: "A", value: "1" }], bodyBase64: btoa("body"), timeoutMs: 5_000, followRedirects: false },
      },
    ]);
    expect({ ...result, body: new TextDecoder().decode(result.body) }).toEqual({
      body: "answer", durationMs: 12, headers: [{ name: "x", value: "y" }], status: "201 Created", statusCode: 201,
      truncated: false, sentVia: "extension", droppedHeaders: ["cookie"],
    });
  });

  it.each([
    [{ code: "forbidden_host", message: "Not this host." }, "forbidden_host", "Not this host."],
    [undefined, "internal", "The browser extension could not send the request."],
    [{ code: "", message: "" }, "internal", "The browser extension could not send the request."],
  ])("a refusal %j gives code %s", async (error, code, message) => {
    extension = installFakeExtension(() => ({ ok: false, error }));
    const failure = await sendExtension(input).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ExtensionError);
    expect(failure).toMatchObject({ name: "ExtensionError", code, message });
  });

  it("no answer within the timeout plus 125 seconds is unavailable", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    extension = installFakeExtension(() => undefined);
    const pending = sendExtension(input).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(129_999);
    let settled = false;
    void pending.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toMatchObject({ code: "unavailable", message: "The Quelvar browser extension did not answer." });
  });

  it("an already aborted send posts the execute first, then its cancel", async () => {
    extension = installFakeExtension((call) => (call.kind === "cancel" ? { ok: true, result: null } : undefined));
    const controller = new AbortController();
    controller.abort();
    void sendExtension(input, { signal: controller.signal }).catch(() => {});
    await vi.waitFor(() => expect(extension!.calls.map((c) => c.kind)).toEqual(["execute", "cancel"]));
    const execute = extension.calls[0].request as { callId: string };
    expect(extension.calls[1]).toEqual({ kind: "cancel", callId: execute.callId });
    extension.post({ id: extension.ids[0], ok: true, result: {} });
  });

  it("streams: events by call id, cancel on abort, sseEvents and streamStopped from the result", async () => {
    let executeId: unknown;
    extension = installFakeExtension((call) => {
      if (call.kind === "cancel") return { ok: true, result: null };
      executeId = (call.request as { callId: string }).callId;
      return undefined;
    });
    const controller = new AbortController();
    const batches: unknown[] = [];
    const pending = sendExtension(input, { signal: controller.signal, onEvents: (events) => batches.push(events) });
    await vi.waitFor(() => expect(executeId).toBeTypeOf("string"));
    const event = { event: "", data: "1", id: "", atMs: 4 };
    extension.post({ stream: { callId: "someone-else", events: [event] } });
    extension.post({ stream: { callId: executeId, events: [event] } });
    expect(batches).toEqual([[event]]);
    controller.abort();
    await vi.waitFor(() => expect(extension!.calls.at(-1)).toEqual({ kind: "cancel", callId: executeId }));
    // The stop is only a request: the call still settles with what the extension answers.
    extension.post({ id: extension.ids[0], ok: true, result: { bodyBase64: "", headers: [], status: "200", statusCode: 200, sseEvents: [event], streamStopped: true } });
    const result = await pending;
    expect([result.sseEvents, result.streamStopped]).toEqual([[event], true]);
  });
});

