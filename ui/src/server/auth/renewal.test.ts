// When a session is renewed and retried, and what a renewal does to the store's record.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { createRenewal, renewalDelay, retryDelay, type RefreshReply } from "./renewal";
import type { SessionRecord } from "../session";

const now = Date.parse("2026-06-01T12:00:00Z");
const at = (ms: number) => new Date(now + ms).toISOString();

describe("renewal delay", () => {
  it.each([
    ["an hour", at(3_600_000), 3_480_000],
    ["four minutes", at(240_000), 180_000],
    ["ten seconds", at(10_000), 7_500],
    ["six seconds (never sooner than 5 s)", at(6_000), 5_000],
    ["already past", at(-1), null],
    ["exactly now", at(0), null],
    ["unreadable", "soon", null],
  ])("%s", (_name, expiry, delay) => {
    expect(renewalDelay(expiry, now)).toBe(delay);
  });
});

describe("retry schedule", () => {
  it.each([
    [40_000, 30_000],
    [30_001, 30_000],
    [30_000, null],
    [20_000, null],
    [10_000, null],
  ])("%i ms left: %s", (left, delay) => {
    expect(retryDelay(at(left), now)).toBe(delay);
  });
});

const user = { id: "u1", email: "a@example.org", displayName: "A", status: "active", createdAt: "", updatedAt: "", emailVerified: true };
function record(expiresIn: number, extra: Partial<SessionRecord> = {}): SessionRecord {
  return {
    accessToken: "t0",
    accessTokenExpiresAt: at(expiresIn),
    user,
    organizationId: "o1",
    organizationName: "",
    organizationSlug: "",
    roles: ["member"],
    permissions: [],
    moduleVisibility: { tests: false },
    ...extra,
  };
}

describe("renewal scheduler", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
  });
  afterEach(() => vi.useRealTimers());

  function setup(session: SessionRecord | null, answers: Array<RefreshReply | ConnectError>) {
    let current = session;
    const attempts: number[] = [];
    const published: SessionRecord[] = [];
    const renewal = createRenewal({
      refresh: async () => {
        attempts.push(Date.now() - now);
        const answer = answers.shift();
        if (!answer) throw new Error("no answer scripted");
        if (answer instanceof ConnectError) throw answer;
        return answer;
      },
      current: () => current,
      publish: (next) => {
        current = next;
        published.push(next);
        renewal.schedule(next);
      },
    });
    renewal.schedule(current);
    return { renewal, attempts, published, setCurrent: (s: SessionRecord | null) => (current = s) };
  }

  it("replaces token, expiry, roles and permissions, keeps the rest, and schedules the next one", async () => {
    const { attempts, published } = setup(record(3_600_000), [
      { accessToken: "t1", accessTokenExpiresAt: at(2 * 3_600_000), roles: ["owner"], permissions: ["*"] },
      { accessToken: "", accessTokenExpiresAt: "", roles: [], permissions: [] },
    ]);
    await vi.advanceTimersByTimeAsync(3_480_000 - 1);
    expect(attempts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(attempts).toEqual([3_480_000]);
    expect(published).toEqual([
      { ...record(3_600_000), accessToken: "t1", accessTokenExpiresAt: at(7_200_000), roles: ["owner"], permissions: ["*"] },
    ]);
    // The new record lives 3,720,000 ms from now: renewed 120,000 ms before its end.
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(attempts).toEqual([3_480_000, 3_480_000 + 3_600_000]);
    // An empty token ends renewal.
    await vi.advanceTimersByTimeAsync(10 * 3_600_000);
    expect(attempts).toHaveLength(2);
  });

  it("retries every 30 s while more than 30 s remain, then gives up", async () => {
    const unavailable = new ConnectError("down", Code.Unavailable);
    // 70 s: first try at 52.5 s (17.5 s left) is not retried.
    const short = setup(record(70_000), [unavailable]);
    await vi.advanceTimersByTimeAsync(200_000);
    expect(short.attempts).toEqual([52_500]);
    short.renewal.stop();

    vi.setSystemTime(now);
    // 160 s: first try at 120 s (40 s left), retry at 150 s (10 s left), then none.
    const long = setup(record(160_000), [unavailable, unavailable]);
    await vi.advanceTimersByTimeAsync(400_000);
    expect(long.attempts).toEqual([120_000, 150_000]);
  });

  it.each([Code.Unauthenticated, Code.PermissionDenied])("stops after %s without touching the session", async (code) => {
    const { attempts, published } = setup(record(160_000), [new ConnectError("no", code)]);
    await vi.advanceTimersByTimeAsync(400_000);
    expect(attempts).toEqual([120_000]);
    expect(published).toEqual([]);
  });

  it("a support view and a past expiry are never renewed", async () => {
    const support = setup(record(60_000, { supportViewerEmail: "help@example.org" }), []);
    const past = setup(record(-5_000), []);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(support.attempts).toEqual([]);
    expect(past.attempts).toEqual([]);
  });

  it("a visible page runs a renewal that is due within 5 s at once", async () => {
    const { renewal, attempts } = setup(record(3_600_000), [
      { accessToken: "t1", accessTokenExpiresAt: at(7_200_000), roles: [], permissions: [] },
    ]);
    renewal.visible();
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toEqual([]);
    // The timer was held back (a hidden tab): the clock moved on without it firing.
    vi.setSystemTime(now + 3_595_000);
    renewal.visible();
    await vi.advanceTimersByTimeAsync(0);
    expect(attempts).toEqual([3_595_000]);
  });

  it("stop cancels the pending renewal", async () => {
    const { renewal, attempts } = setup(record(60_000), []);
    renewal.stop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts).toEqual([]);
  });
});
