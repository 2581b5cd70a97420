// The host wrapper against the fake bridge: the host test, rejections as plain text, channels in
// order even when delivered out of order, and listen with its unlisten function.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "./fake";
import { createChannel, invoke, isDesktopHost, listen, notInDesktopText } from "./host";

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
});

describe("outside the host", () => {
  it("the host test is false and every call rejects with the desktop-only text", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke("plugin:app|version")).rejects.toBe(notInDesktopText);
    await expect(listen("web-agent:changed", () => {})).rejects.toBe("This works only in Quelvar Desktop.");
    expect(() => createChannel(() => {})).toThrow();
  });
});

describe("inside the host", () => {
  it("invoke passes name and arguments and resolves with the answer", async () => {
    bridge = installFakeBridge();
    expect(isDesktopHost()).toBe(true);
    bridge.answer("plugin:app|version", () => "1.0.1");
    await expect(invoke("plugin:app|version")).resolves.toBe("1.0.1");
    bridge.answer("cancel_http", (args) => ({ cancelled: args.callId }));
    await expect(invoke("cancel_http", { callId: "c1" })).resolves.toEqual({ cancelled: "c1" });
    expect(bridge.calls).toEqual([
      { cmd: "plugin:app|version", args: {} },
      { cmd: "cancel_http", args: { callId: "c1" } },
    ]);
  });

  const rejections: Array<[string, unknown, string]> = [
    ["a plain string stays as it is", "Command plugin:app|app_show not allowed by ACL", "Command plugin:app|app_show not allowed by ACL"],
    ["an Error gives its message", new Error("The request was cancelled"), "The request was cancelled"],
    ["an object becomes its JSON text", { reason: "busy" }, '{"reason":"busy"}'],
    ["a number becomes text", 42, "42"],
    ["undefined becomes text", undefined, "undefined"],
  ];
  it.each(rejections)("rejection: %s", async (_name, thrown, text) => {
    bridge = installFakeBridge();
    bridge.answer("execute_http", () => {
      throw thrown;
    });
    await expect(invoke("execute_http", {})).rejects.toBe(text);
  });

  it("a channel gets its messages in order, and nothing after the end mark", async () => {
    bridge = installFakeBridge();
    bridge.answer("execute_http_stream", () => null);
    const got: unknown[] = [];
    const channel = createChannel<string>((message) => got.push(message));
    await invoke("execute_http_stream", { callId: "c", onChunk: channel });
    expect(JSON.stringify(channel)).toMatch(/^"__QUELVAR_CHANNEL__:\d+"$/);
    const fake = bridge.channelOf(0, "onChunk");
    fake.deliver(2, "c");
    fake.deliver(1, "b");
    expect(got).toEqual([]);
    fake.deliver(0, "a");
    expect(got).toEqual(["a", "b", "c"]);
    fake.end(3);
    fake.deliver(4, "late");
    expect(got).toEqual(["a", "b", "c"]);
    expect(fake.ended).toBe(true);
  });

  it("listen resolves to an unlisten function that works once", async () => {
    bridge = installFakeBridge();
    const got: unknown[] = [];
    const stop = await listen<{ id: string }>("web-agent:pairing-request", (payload, message) => got.push([payload, message.event]));
    bridge.emit("web-agent:pairing-request", { id: "p1" });
    await stop();
    await stop();
    bridge.emit("web-agent:pairing-request", { id: "p2" });
    expect(got).toEqual([[{ id: "p1" }, "web-agent:pairing-request"]]);
    expect(bridge.listenerCount("web-agent:pairing-request")).toBe(0);
  });
});
