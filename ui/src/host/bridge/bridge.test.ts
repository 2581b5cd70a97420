// The page side of the bridge: ordered channel delivery with release at the end mark, the
// envelope it posts, plain-text rejections, and deliveries only with the launch token.
import { describe, expect, test } from "vitest";
import { createHost, type MessagePoster } from "./host";
import { OrderedDelivery } from "./ordered";

function recorder() {
  const got: unknown[] = [];
  let released = 0;
  const delivery = new OrderedDelivery<unknown>((m) => got.push(m), () => (released += 1));
  return { got, delivery, released: () => released };
}

describe("ordered delivery", () => {
  // [steps, delivered afterwards, released]: "m:i" is message i, "e:n" the end mark with count n.
  const cases: [string[], number[], boolean][] = [
    [["m:0", "m:1", "m:2", "e:3"], [0, 1, 2], true],
    [["m:2", "m:0", "m:1", "e:3"], [0, 1, 2], true],
    [["m:3", "m:2", "m:1", "m:0"], [0, 1, 2, 3], false],
    [["e:3", "m:1", "m:2"], [], false],
    [["e:3", "m:1", "m:2", "m:0"], [0, 1, 2], true],
    [["m:1", "e:2"], [], false],
    [["e:0"], [], true],
    [["m:0", "m:0", "m:1", "e:2"], [0, 1], true],
    [["m:0", "e:1", "m:1", "m:2"], [0], true],
  ];
  test.each(cases)("%j delivers %j (released: %s)", (steps, delivered, released) => {
    const r = recorder();
    for (const step of steps) {
      const [kind, n] = step.split(":");
      if (kind === "m") r.delivery.message(Number(n), Number(n));
      else r.delivery.end(Number(n));
    }
    expect(r.got).toEqual(delivered);
    expect(r.delivery.released).toBe(released);
    expect(r.released()).toBe(released ? 1 : 0);
  });

  test("a thousand shuffled messages come out in index order", () => {
    const r = recorder();
    const order = Array.from({ length: 1000 }, (_, i) => i);
    for (let i = order.length - 1; i > 0; i--) {
      const j = (i * 7919) % (i + 1);
      [order[i], order[j]] = [order[j], order[i]];
    }
    for (const i of order) r.delivery.message(i, i);
    r.delivery.end(1000);
    expect(r.got).toEqual(Array.from({ length: 1000 }, (_, i) => i));
    expect(r.released()).toBe(1);
  });
});

class FakeHandler implements MessagePoster {
  posted: string[] = [];
  answers: ((reply: string) => Promise<unknown>)[] = [];
  postMessage(message: string): Promise<unknown> {
    this.posted.push(message);
    const answer = this.answers.shift();
    return answer ? answer(message) : Promise.resolve("null");
  }
}

describe("host object", () => {
  test("invoke posts {token, cmd, args} and parses the reply text", async () => {
    const handler = new FakeHandler();
    handler.answers.push(async () => '{"a":[1,2]}');
    const host = createHost(handler, "t0ken");
    expect(await host.invoke("x", { k: "v" })).toEqual({ a: [1, 2] });
    expect(JSON.parse(handler.posted[0])).toEqual({ token: "t0ken", cmd: "x", args: { k: "v" } });
    await host.invoke("y");
    expect(JSON.parse(handler.posted[1]).args).toEqual({});
  });

  test("a rejection is the plain text, not an Error", async () => {
    const handler = new FakeHandler();
    handler.answers.push(async () => {
      throw new Error("Command nope not found");
    });
    const host = createHost(handler, "t");
    const error = await host.invoke("nope").catch((e: unknown) => e);
    expect(error).toBe("Command nope not found");
  });

  test("a channel crosses as its marker; batches reach it in order and release it", () => {
    const handler = new FakeHandler();
    const host = createHost(handler, "t");
    const channel = new host.Channel<number>();
    const got: number[] = [];
    channel.onmessage = (m) => got.push(m);
    void host.invoke("stream", { onChunk: channel });
    const marker = JSON.parse(handler.posted[0]).args.onChunk as string;
    expect(marker).toBe(`__QUELVAR_CHANNEL__:${channel.id}`);
    const id = String(channel.id);
    expect(host.__deliver("t", JSON.stringify([[0, id, 1, 11], [0, id, 0, 10]]))).toBe(true);
    expect(host.__deliver("t", JSON.stringify([[1, id, 3], [0, id, 2, 12]]))).toBe(true);
    expect(got).toEqual([10, 11, 12]);
    // Released: later traffic for the id is ignored.
    host.__deliver("t", JSON.stringify([[0, id, 3, 13]]));
    expect(got).toEqual([10, 11, 12]);
  });

  test("a delivery without the launch token is refused", () => {
    const host = createHost(new FakeHandler(), "right");
    const channel = new host.Channel<number>();
    const got: number[] = [];
    channel.onmessage = (m) => got.push(m);
    expect(host.__deliver("wrong", JSON.stringify([[0, String(channel.id), 0, 1]]))).toBe(false);
    expect(got).toEqual([]);
  });

  test("after unlisten the handler gets nothing, even for events already on their way", async () => {
    const handler = new FakeHandler();
    handler.answers.push(async () => "7", async () => "null");
    const host = createHost(handler, "t");
    const got: unknown[] = [];
    const id = await host.listen<number>("x", (m) => got.push(m.payload));
    expect(id).toBe(7);
    const marker = JSON.parse(handler.posted[0]).args.handler as string;
    const channel = marker.slice("__QUELVAR_CHANNEL__:".length);
    host.__deliver("t", JSON.stringify([[0, channel, 0, { event: "x", id: 7, payload: 1 }]]));
    await host.unlisten("x", 7);
    expect(JSON.parse(handler.posted[1])).toEqual({ token: "t", cmd: "plugin:event|unlisten", args: { event: "x", eventId: 7 } });
    host.__deliver("t", JSON.stringify([[0, channel, 1, { event: "x", id: 7, payload: 2 }]]));
    expect(got).toEqual([1]);
  });

  test("the host object is frozen", () => {
    const host = createHost(new FakeHandler(), "t");
    expect(Object.isFrozen(host)).toBe(true);
  });
});
