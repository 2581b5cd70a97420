// The change feed's schedule under fake timers (reopening, back-off, polling, visibility, stopping)
// and what it hands on (own changes dropped, the first reset ignored, batches, catch-up pages).
import { create } from "@bufbuild/protobuf";
import { Code, ConnectError } from "@connectrpc/connect";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type Change, ChangeSchema } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { type FeedClient, type Visibility, startChangeFeed } from "./feed";

interface Page {
  changes: Change[];
  nextCursor: string;
  reset: boolean;
  hasMore: boolean;
}
type Stream = { messages?: Page[]; then: "end" | "hang" | Code };

const page = (p: Partial<Page>): Page => ({ changes: [], nextCursor: "", reset: false, hasMore: false, ...p });
const change = (id: string, actorId = "user-bea", collectionId = "c1") => create(ChangeSchema, { kind: "request", objectId: id, actorId, collectionId, cursor: id });

/** A scripted client that logs when each call came (seconds since the start) and with which cursor. */
function scripted(streams: (n: number) => Stream, pages: (n: number) => Page = () => page({})) {
  const log: Array<{ call: "watch" | "list"; at: number; cursor: string }> = [];
  const started = Date.now();
  const at = () => (Date.now() - started) / 1000;
  let watches = 0;
  let lists = 0;
  const client: FeedClient = {
    watchChanges({ cursor }, { signal }) {
      log.push({ call: "watch", at: at(), cursor });
      const script = streams(watches++);
      return (async function* () {
        for (const message of script.messages ?? []) yield message;
        if (script.then === "hang") await new Promise((resolve) => signal.addEventListener("abort", resolve));
        else if (script.then !== "end") throw new ConnectError("scripted", script.then);
      })();
    },
    async listChanges({ cursor }) {
      log.push({ call: "list", at: at(), cursor });
      return pages(lists++);
    },
  };
  return { client, log, opens: () => log.filter((e) => e.call === "watch").map((e) => e.at) };
}

function visibilityOf(hidden: boolean) {
  const listeners = new Set<() => void>();
  const visibility: Visibility & { set(hidden: boolean): void } = {
    hidden: () => hidden,
    subscribe: (listener) => (listeners.add(listener), () => listeners.delete(listener)),
    set(next) {
      hidden = next;
      for (const listener of listeners) listener();
    },
  };
  return visibility;
}

const handed = () => ({ changes: [] as string[][], resets: 0 });
function target(got: ReturnType<typeof handed>) {
  return {
    organizationId: "org",
    workspaceId: "ws",
    userId: "user-me",
    onChanges: (changes: Change[]) => got.changes.push(changes.map((c) => c.objectId)),
    onReset: () => (got.resets += 1),
  };
}

let stop: () => void = () => {};
beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe("the schedule", () => {
  it("a stream that ends at once is reopened at once, but at most once a second", async () => {
    const { client, opens } = scripted(() => ({ then: "end" }));
    stop = startChangeFeed(client, target(handed()), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(opens()).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });

  it("errors reopen after 5, 10, 20, 40, 60, 60 s, each after a ListChanges catch-up", async () => {
    const { client, log, opens } = scripted(() => ({ then: Code.Unavailable }));
    stop = startChangeFeed(client, target(handed()), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(200_000);
    expect(opens()).toEqual([0, 5, 15, 35, 75, 135, 195]);
    expect(log.slice(0, 5).map((e) => e.call)).toEqual(["watch", "list", "watch", "list", "watch"]);
  });

  it("a message puts the delay back to 5 s", async () => {
    const { client, opens } = scripted((n) => (n === 2 ? { messages: [page({ nextCursor: "7" })], then: Code.Unavailable } : { then: Code.Unavailable }));
    stop = startChangeFeed(client, target(handed()), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(30_000);
    // 0, +5, +10 (the third stream sends a message, then fails), +5, +10
    expect(opens()).toEqual([0, 5, 15, 20, 30]);
  });

  it.each([Code.Unimplemented, Code.PermissionDenied])("refused (%s): polls every 10 s while visible, 60 s while hidden, at once on showing", async (code) => {
    const visibility = visibilityOf(false);
    const { client, log } = scripted(() => ({ then: code }));
    stop = startChangeFeed(client, target(handed()), visibility);
    await vi.advanceTimersByTimeAsync(25_000);
    const polls = () => log.filter((e) => e.call === "list").map((e) => e.at);
    expect(polls()).toEqual([0, 10, 20]);
    expect(log.filter((e) => e.call === "watch")).toHaveLength(1);
    visibility.set(true);
    await vi.advanceTimersByTimeAsync(35_000); // the 30 s round still sleeps the visible interval
    expect(polls()).toEqual([0, 10, 20, 30]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toEqual([0, 10, 20, 30, 90]);
    await vi.advanceTimersByTimeAsync(5_000);
    visibility.set(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(polls()).toEqual([0, 10, 20, 30, 90, 125]);
  });

  it("stopping aborts the open stream and every timer", async () => {
    let signal: AbortSignal | undefined;
    const { client, log } = scripted(() => ({ then: "hang" }));
    const watch = client.watchChanges.bind(client);
    client.watchChanges = (request, options) => ((signal = options.signal), watch(request, options));
    stop = startChangeFeed(client, target(handed()), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(1_000);
    stop();
    expect(signal?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(log).toHaveLength(1);

    const failing = scripted(() => ({ then: Code.Unavailable }));
    stop = startChangeFeed(failing.client, target(handed()), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(1_000);
    stop();
    await vi.advanceTimersByTimeAsync(300_000);
    expect(failing.opens()).toEqual([0]);
  });
});

describe("what is handed on", () => {
  it("drops own changes, ignores the first reset, hands a batch when has_more is false, and follows the cursor", async () => {
    const got = handed();
    const messages = [
      page({ reset: true, nextCursor: "10" }),
      page({ changes: [change("r1"), change("mine", "user-me")], hasMore: true, nextCursor: "12" }),
      page({ changes: [change("r2")], nextCursor: "13" }),
      page({ changes: [change("own", "user-me")], nextCursor: "14" }),
      page({ changes: [change("r3")], nextCursor: "" }),
      page({ reset: true, nextCursor: "20" }),
    ];
    const { client, log } = scripted((n) => (n === 0 ? { messages, then: "end" } : { then: "hang" }));
    stop = startChangeFeed(client, target(got), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(1_500);
    expect(got).toEqual({ changes: [["r1", "r2"], ["r3"]], resets: 1 });
    expect(log.map((e) => e.cursor)).toEqual(["", "20"]);
  });

  it("a catch-up reads at most 20 pages and hands on what it read", async () => {
    const got = handed();
    const { client, log } = scripted(
      (n) => (n === 0 ? { messages: [page({ nextCursor: "1" })], then: Code.Unavailable } : { then: "hang" }),
      (n) => page({ changes: [change(`p${n}`)], hasMore: true, nextCursor: `p${n}` }),
    );
    stop = startChangeFeed(client, target(got), visibilityOf(false));
    await vi.advanceTimersByTimeAsync(100);
    expect(log.filter((e) => e.call === "list")).toHaveLength(20);
    expect(got.changes).toEqual([Array.from({ length: 20 }, (_, i) => `p${i}`)]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(log[log.length - 1]).toMatchObject({ call: "watch", cursor: "p19" });
  });
});
