// The workspace's change feed: one loop that reads the server's change stream from the last cursor,
// catches up and backs off after errors, polls where streams are refused, and hands on what others changed.
import { Code, ConnectError } from "@connectrpc/connect";
import type { Change } from "../gen/movrane/quelvar/v1/quelvar_pb.js";

interface Page {
  changes: Change[];
  nextCursor: string;
  reset: boolean;
  hasMore: boolean;
}

/** The two server calls the feed makes (the service client fits). */
export interface FeedClient {
  watchChanges(request: { organizationId: string; workspaceId: string; cursor: string }, options: { signal: AbortSignal }): AsyncIterable<Page>;
  listChanges(request: { workspaceId: string; cursor: string }, options: { signal: AbortSignal }): Promise<Page>;
}

export interface FeedTarget {
  organizationId: string;
  workspaceId: string;
  /** The signed-in user: their own changes are already on screen. */
  userId: string;
  onChanges(changes: Change[]): void;
  onReset(): void;
}

/** Whether the page is hidden, and a way to hear when that changes. */
export interface Visibility {
  hidden(): boolean;
  subscribe(listener: () => void): () => void;
}

export const documentVisibility: Visibility = {
  hidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
  subscribe(listener) {
    document.addEventListener("visibilitychange", listener);
    return () => document.removeEventListener("visibilitychange", listener);
  },
};

export const feedTimes = {
  firstRetryMs: 5_000,
  maxRetryMs: 60_000,
  /** A stream that ends by itself is reopened at once, but never sooner than this after the last open. */
  minReopenMs: 1_000,
  pollVisibleMs: 10_000,
  pollHiddenMs: 60_000,
  catchUpPages: 20,
} as const;

function sleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    }
    signal.addEventListener("abort", done);
  });
}

/** Starts the loop; the returned function stops it (stream and timers aborted). */
export function startChangeFeed(client: FeedClient, target: FeedTarget, visibility: Visibility = documentVisibility): () => void {
  const abort = new AbortController();
  const { signal } = abort;
  let cursor = "";
  // Only the feed's very first answer may carry a reset that means nothing: there is nothing loaded to reset.
  let started = false;

  /** Takes one answer in; true when it completes a batch. */
  const batch = { changes: [] as Change[], reset: false };
  function take(page: Page): void {
    const last = page.changes[page.changes.length - 1];
    cursor = page.nextCursor !== "" ? page.nextCursor : (last?.cursor || cursor);
    if (page.reset && started) batch.reset = true;
    started = true;
    for (const change of page.changes) if (change.actorId !== target.userId) batch.changes.push(change);
    if (page.hasMore) return;
    const { changes, reset } = batch;
    batch.changes = [];
    batch.reset = false;
    if (signal.aborted) return;
    if (reset) target.onReset();
    else if (changes.length > 0) target.onChanges(changes);
  }

  /** Reads ListChanges pages from the cursor, at most 20, while there are more. */
  async function catchUp(): Promise<void> {
    for (let n = 0; n < feedTimes.catchUpPages && !signal.aborted; n++) {
      const page = await client.listChanges({ workspaceId: target.workspaceId, cursor }, { signal });
      take(page);
      if (!page.hasMore) return;
    }
    // Pages left over wait for the next round; what was read is handed on now.
    take({ changes: [], nextCursor: cursor, reset: false, hasMore: false });
  }

  async function poll(): Promise<void> {
    let wake = () => {};
    const unsubscribe = visibility.subscribe(() => {
      if (!visibility.hidden()) wake();
    });
    try {
      while (!signal.aborted) {
        try {
          await catchUp();
        } catch {
          // The next round tries again.
        }
        const round = new AbortController();
        const stop = () => round.abort();
        signal.addEventListener("abort", stop);
        wake = stop;
        await sleep(visibility.hidden() ? feedTimes.pollHiddenMs : feedTimes.pollVisibleMs, round.signal);
        signal.removeEventListener("abort", stop);
      }
    } finally {
      unsubscribe();
    }
  }

  async function run(): Promise<void> {
    let retryMs: number = feedTimes.firstRetryMs;
    let lastOpen = -Infinity;
    while (!signal.aborted) {
      const gap = lastOpen + feedTimes.minReopenMs - Date.now();
      if (gap > 0) await sleep(gap, signal);
      if (signal.aborted) return;
      lastOpen = Date.now();
      try {
        for await (const message of client.watchChanges({ organizationId: target.organizationId, workspaceId: target.workspaceId, cursor }, { signal })) {
          retryMs = feedTimes.firstRetryMs;
          take(message);
        }
      } catch (error) {
        if (signal.aborted) return;
        const code = ConnectError.from(error).code;
        if (code === Code.Unimplemented || code === Code.PermissionDenied) return poll();
        try {
          await catchUp();
        } catch {
          // The stream's reopening tries again.
        }
        await sleep(retryMs, signal);
        retryMs = Math.min(retryMs * 2, feedTimes.maxRetryMs);
      }
    }
  }

  void run();
  return () => abort.abort();
}
