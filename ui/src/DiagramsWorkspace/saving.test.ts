// What failed saves say, and when saves run: the restartable timer, one save in flight with one
// more after its answer, saving at once, and leaving the workspace.
import { Code, ConnectError } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorDetailSchema } from "../gen/movrane/errors/v1/errors_pb.js";
import { isGoneOnDelete, MissingDiagramError, reloadNoticeOf, SaveScheduler, saveNoticeOf, versionErrorOf } from "./saving";

const detail = (msg: string) => [{ desc: ErrorDetailSchema, value: create(ErrorDetailSchema, { msg }) }];

describe("the save errors", () => {
  it.each([
    ["resource exhausted with the server's message", new ConnectError("Diagram limit reached.", Code.ResourceExhausted), "error", "Diagram limit reached."],
    ["aborted", new ConnectError("version moved", Code.Aborted), "conflict", "Someone else changed this diagram in the workspace. Reload it to see their version, or save yours as a copy."],
    ["permission denied without a message", new ConnectError("", Code.PermissionDenied), "error", "You cannot save diagrams in this workspace."],
    ["permission denied with one", new ConnectError("Only editors save.", Code.PermissionDenied), "error", "Only editors save."],
    ["the server's detail over its message", new ConnectError("raw", Code.PermissionDenied, undefined, detail("Read-only workspace.")), "error", "Read-only workspace."],
    ["anything else", new ConnectError("Service unavailable.", Code.Unavailable), "error", "Service unavailable."],
    ["anything else without a message", new ConnectError("", Code.Internal), "error", "Unexpected error."],
    ["no diagram in the answer", new MissingDiagramError("The server did not return the diagram."), "error", "The server did not return the diagram."],
    ["a failure of the page itself", new TypeError("Failed to fetch"), "error", "Failed to fetch"],
  ])("%s", (_case, error, tone, text) => {
    expect(saveNoticeOf(error)).toEqual({ tone, text });
  });

  it.each([
    [new ConnectError("diagram not found", Code.NotFound), "The diagram is gone from the workspace.", "Version 2 is no longer kept."],
    [new MissingDiagramError(), "The diagram is gone from the workspace.", "Version 2 is no longer kept."],
    [new ConnectError("Try later.", Code.Unavailable), "Try later.", "Try later."],
  ])("a reload and a version fetch failing with %s", (error, reload, version) => {
    expect(reloadNoticeOf(error)).toEqual({ tone: "error", text: reload });
    expect(versionErrorOf(error, 2)).toBe(version);
  });

  it.each([
    [new ConnectError("diagram not found", Code.NotFound), true],
    [new ConnectError("Diagram Not Found", Code.Unknown), true],
    [new ConnectError("", Code.NotFound), false],
    [new ConnectError("Forbidden.", Code.PermissionDenied), false],
  ])("a delete failing with %s counts as done: %s", (error, gone) => {
    expect(isGoneOnDelete(error)).toBe(gone);
  });
});

describe("the save scheduler", () => {
  /** A save that answers when the test says so. */
  let answers: Array<(ok: boolean) => void>;
  let runs: string[];
  let scheduler: SaveScheduler;
  const run = (id: string) => {
    runs.push(id);
    return new Promise<boolean>((resolve) => answers.push(resolve));
  };
  const settle = () => vi.advanceTimersByTimeAsync(0);

  beforeEach(() => {
    vi.useFakeTimers();
    answers = [];
    runs = [];
    scheduler = new SaveScheduler(run, 1500);
  });
  afterEach(() => vi.useRealTimers());

  it("two changes 500 ms apart save once, 1500 ms after the second", async () => {
    scheduler.changed("a");
    await vi.advanceTimersByTimeAsync(500);
    scheduler.changed("a");
    await vi.advanceTimersByTimeAsync(1499);
    expect(runs).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs).toEqual(["a"]);
    answers[0](true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["a"]);
  });

  it("a change during a save waits for its answer, then saves once more; never two at once", async () => {
    scheduler.changed("a");
    await vi.advanceTimersByTimeAsync(1500);
    expect(scheduler.isSaving("a")).toBe(true);
    scheduler.changed("a");
    scheduler.changed("a");
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["a"]);
    answers[0](true);
    await settle();
    expect(runs).toEqual(["a", "a"]);
    answers[1](true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["a", "a"]);
    expect(scheduler.isSaving("a")).toBe(false);
  });

  it("a failed save is followed by the one asked for meanwhile as well", async () => {
    void scheduler.saveNow("a");
    scheduler.changed("a");
    answers[0](false);
    await settle();
    expect(runs).toEqual(["a", "a"]);
  });

  it("saving at once drops the timer and tells whether the save of what is there now took", async () => {
    scheduler.changed("a");
    const first = scheduler.saveNow("a");
    expect(runs).toEqual(["a"]);
    const second = scheduler.saveNow("a");
    answers[0](true);
    expect(await first).toBe(true);
    await settle();
    expect(runs).toEqual(["a", "a"]);
    answers[1](false);
    expect(await second).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["a", "a"]);
  });

  it("diagrams keep their own timers", async () => {
    scheduler.changed("a");
    await vi.advanceTimersByTimeAsync(1000);
    scheduler.changed("b");
    await vi.advanceTimersByTimeAsync(500);
    expect(runs).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(runs).toEqual(["a", "b"]);
  });

  it("leaving the workspace cancels the timers and starts nothing more", async () => {
    scheduler.changed("a");
    void scheduler.saveNow("b");
    scheduler.changed("b");
    scheduler.close();
    answers[0](true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["b"]);
    scheduler.changed("a");
    expect(await scheduler.saveNow("a")).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual(["b"]);
  });

  it("cancelling one diagram (a delete, a reload) drops its pending save only", async () => {
    scheduler.changed("a");
    scheduler.changed("b");
    scheduler.cancel("a");
    await vi.advanceTimersByTimeAsync(1500);
    expect(runs).toEqual(["b"]);
  });
});
