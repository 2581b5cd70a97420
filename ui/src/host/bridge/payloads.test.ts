// Large payloads on the page side: the page extension hands a text over apart from the reply or
// batch item that names it, in either order; what came after a payload waits for it, a lost one
// is reported without stopping its channel, and only the launch token hands anything over.
import { describe, expect, test, vi } from "vitest";
import { createHost, PAYLOAD_MARKER, type MessagePoster } from "./host";

class Handler implements MessagePoster {
  replies: ((message: string) => Promise<unknown>)[] = [];
  postMessage(message: string): Promise<unknown> {
    const reply = this.replies.shift();
    return reply ? reply(message) : Promise.resolve("null");
  }
}

// Lets every pending promise step run.
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

function hostWithChannel() {
  const host = createHost(new Handler(), "t");
  const channel = new host.Channel<unknown>();
  const got: unknown[] = [];
  channel.onmessage = (m) => got.push(m);
  return { host, id: String(channel.id), got };
}

describe("payloads in a channel", () => {
  // Each case: the steps in the order they reach the page, and what the channel has delivered.
  // "p:N" is the batch item naming payload N at index N; "t:N" the extension's text of payload N;
  // "m:N" a small message at index N.
  const cases: [string, string[], unknown[]][] = [
    ["text before its name", ["t:0", "p:0", "m:1"], ["big0", 1]],
    ["name before its text", ["p:0", "m:1", "t:0"], ["big0", 1]],
    ["a small message after a waiting payload waits", ["m:0", "p:1", "m:2", "t:1"], [0, "big1", 2]],
    ["two payloads whose texts come in reverse", ["p:0", "p:1", "t:1", "t:0"], ["big0", "big1"]],
  ];
  test.each(cases)("%s", async (_name, steps, delivered) => {
    const { host, id, got } = hostWithChannel();
    for (const step of steps) {
      const [kind, n] = step.split(":");
      const index = Number(n);
      if (kind === "p") host.__deliver("t", JSON.stringify([[2, id, index, `id${index}`]]));
      if (kind === "m") host.__deliver("t", JSON.stringify([[0, id, index, index]]));
      if (kind === "t") expect(host.__payload("t", `id${index}`, JSON.stringify(`big${index}`))).toBe(true);
      await settled();
    }
    expect(got).toEqual(delivered);
  });

  test("while a payload waits, another channel's message waits behind it too", async () => {
    const host = createHost(new Handler(), "t");
    const order: string[] = [];
    const a = new host.Channel<string>();
    const b = new host.Channel<string>();
    a.onmessage = (m) => order.push(`a:${m}`);
    b.onmessage = (m) => order.push(`b:${m}`);
    host.__deliver("t", JSON.stringify([[2, String(a.id), 0, "x"], [0, String(b.id), 0, "small"]]));
    await settled();
    expect(order).toEqual([]);
    host.__payload("t", "x", JSON.stringify("large"));
    await settled();
    expect(order).toEqual(["a:large", "b:small"]);
  });

  test("a payload the host could not hand over is reported and its channel goes on", async () => {
    const reported = vi.fn();
    const previous = globalThis.queueMicrotask;
    globalThis.queueMicrotask = (task) =>
      previous(() => {
        try {
          task();
        } catch (error) {
          reported(String(error));
        }
      });
    try {
      const { host, id, got } = hostWithChannel();
      host.__deliver("t", JSON.stringify([[2, id, 0, "lost"], [0, id, 1, "next"], [1, id, 2]]));
      host.__payload("t", "lost", null);
      await settled();
      expect(got).toEqual(["next"]);
      expect(reported).toHaveBeenCalledWith("Error: The host's payload lost could not be read");
    } finally {
      globalThis.queueMicrotask = previous;
    }
  });

  test("a text handed over with another token is refused and never delivered", async () => {
    const { host, id, got } = hostWithChannel();
    expect(host.__payload("guess", "id0", JSON.stringify("forged"))).toBe(false);
    host.__deliver("t", JSON.stringify([[2, id, 0, "id0"]]));
    await settled();
    expect(got).toEqual([]);
    host.__payload("t", "id0", JSON.stringify("real"));
    await settled();
    expect(got).toEqual(["real"]);
  });
});

describe("payload replies", () => {
  test("a reply that names a payload resolves with the payload's JSON", async () => {
    const handler = new Handler();
    handler.replies.push(async () => `${PAYLOAD_MARKER}7`);
    const host = createHost(handler, "t");
    const answer = host.invoke("big");
    await settled();
    host.__payload("t", "7", '{"body":"x"}');
    await expect(answer).resolves.toEqual({ body: "x" });
  });

  test("a reply after a waiting payload resolves only after it, as the host sent them", async () => {
    const handler = new Handler();
    handler.replies.push(async () => '"small"');
    const host = createHost(handler, "t");
    const channel = new host.Channel<string>();
    const order: string[] = [];
    channel.onmessage = (m) => order.push(`message ${m}`);
    host.__deliver("t", JSON.stringify([[2, String(channel.id), 0, "p"]]));
    const answer = host.invoke("call").then((value) => order.push(`reply ${String(value)}`));
    await settled();
    expect(order).toEqual([]);
    host.__payload("t", "p", '"large"');
    await answer;
    expect(order).toEqual(["message large", "reply small"]);
  });

  test("a payload reply that could not be handed over rejects with a plain text", async () => {
    const handler = new Handler();
    handler.replies.push(async () => `${PAYLOAD_MARKER}9`);
    const host = createHost(handler, "t");
    const answer = host.invoke("big").catch((error: unknown) => error);
    await settled();
    host.__payload("t", "9", null);
    expect(await answer).toBe("The host's payload 9 could not be read");
  });
});
