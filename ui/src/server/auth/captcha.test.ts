// The captcha's token holder: readiness, one token per call, waiters answered on solve, on
// unmount and after the 60-second wait.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TokenHolder, captchaWaitMs } from "./captcha";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("captcha token holder", () => {
  it("inactive: ready, and an empty token at once", async () => {
    const holder = new TokenHolder();
    expect(holder.ready).toBe(true);
    await expect(holder.take()).resolves.toBe("");
  });

  it("a held token is used once and resets the widget", async () => {
    const holder = new TokenHolder();
    const resets = vi.fn();
    holder.mount(resets);
    expect(holder.ready).toBe(false);
    holder.solved("t1");
    expect(holder.ready).toBe(true);
    await expect(holder.take()).resolves.toBe("t1");
    expect(resets).toHaveBeenCalledTimes(1);
    expect(holder.ready).toBe(false);
  });

  it("expiry, time-out and error drop the token", () => {
    const holder = new TokenHolder();
    holder.mount(() => {});
    holder.solved("t1");
    holder.drop();
    expect(holder.ready).toBe(false);
  });

  it("a solve goes to the first waiter only; unmount answers the rest with an empty token", async () => {
    const holder = new TokenHolder();
    holder.mount(() => {});
    const first = holder.take();
    const second = holder.take();
    holder.solved("t1");
    await expect(first).resolves.toBe("t1");
    holder.unmount();
    await expect(second).resolves.toBe("");
    expect(holder.ready).toBe(true);
  });

  it("a waiter gives up after 60 seconds with the security-check text", async () => {
    const holder = new TokenHolder();
    holder.mount(() => {});
    const waiting = holder.take();
    const settled = expect(waiting).rejects.toThrow("Wait until the security check above the button shows Success, then try again.");
    await vi.advanceTimersByTimeAsync(captchaWaitMs);
    await settled;
    // The one that gave up no longer takes a later token.
    holder.solved("t2");
    await expect(holder.take()).resolves.toBe("t2");
  });

  it("a script that did not load lets the call go on, fails it, and has the widget load again", async () => {
    const holder = new TokenHolder();
    holder.mount(() => {});
    const reload = vi.fn();
    holder.loadFailed(reload);
    expect(holder.ready).toBe(true);
    await expect(holder.take()).rejects.toThrow("Turnstile did not load.");
    expect(reload).toHaveBeenCalledTimes(1);
    holder.loaded();
    expect(holder.ready).toBe(false);
  });
});
