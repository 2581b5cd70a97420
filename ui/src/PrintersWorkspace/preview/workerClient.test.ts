// The preview worker client under fake timers with a scripted worker: ids, progress, the time
// limit that ends the worker, error events, a fresh worker after a failure, and a replaced request.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PreviewSuperseded, PreviewWorkerClient, type WorkerReply } from "./workerClient";

class ScriptedWorker {
  static made: ScriptedWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: (() => void) | null = null;
  posted: { message: { requestId: number }; transfer: Transferable[] }[] = [];
  terminated = false;
  constructor() {
    ScriptedWorker.made.push(this);
  }
  postMessage(message: { requestId: number }, transfer: Transferable[]) {
    this.posted.push({ message, transfer });
  }
  reply(reply: WorkerReply & Record<string, unknown>) {
    this.onmessage?.({ data: reply } as MessageEvent);
  }
  terminate() {
    this.terminated = true;
  }
  get lastId() {
    return this.posted[this.posted.length - 1].message.requestId;
  }
}

const texts = { timedOut: "G-code parser timed out. Use backend indexing for this very large file.", stopped: "G-code preview worker stopped unexpectedly.", noWorkers: "G-code preview requires Web Worker support." };
const client = () => new PreviewWorkerClient<{ fileName: string }, WorkerReply & { preview?: string }>(() => new ScriptedWorker() as unknown as Worker, 180_000, texts);
const outcome = (promise: Promise<unknown>) => promise.then((value) => ({ value }), (error: Error) => ({ error: error.message, superseded: error instanceof PreviewSuperseded }));

beforeEach(() => {
  ScriptedWorker.made = [];
  vi.useFakeTimers();
  vi.stubGlobal("Worker", ScriptedWorker);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("PreviewWorkerClient", () => {
  it("sends the request with its id and transfer list, passes progress on and ignores other ids", async () => {
    const c = client();
    const progress: string[] = [];
    const buffer = new ArrayBuffer(8);
    const done = c.run({ fileName: "cube.gcode" }, [buffer], (m) => progress.push(m));
    const worker = ScriptedWorker.made[0];
    expect(worker.posted[0]).toEqual({ message: { fileName: "cube.gcode", requestId: 1 }, transfer: [buffer] });
    worker.reply({ requestId: 1, status: "progress", message: "Parsing G-code... 5%" });
    worker.reply({ requestId: 99, status: "success", preview: "stale" });
    worker.reply({ requestId: 1, status: "success", preview: "cube" });
    expect((await done).preview).toBe("cube");
    expect(progress).toEqual(["Parsing G-code... 5%"]);
  });

  it("gives up at the time limit, ends the worker, ignores its late reply and uses a fresh one next", async () => {
    const c = client();
    const first = outcome(c.run({ fileName: "huge.gcode" }, [], () => {}));
    vi.advanceTimersByTime(179_999);
    const worker = ScriptedWorker.made[0];
    expect(worker.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(await first).toEqual({ error: texts.timedOut, superseded: false });
    expect(worker.terminated).toBe(true);
    worker.reply({ requestId: 1, status: "success", preview: "late" });
    const second = c.run({ fileName: "cube.gcode" }, [], () => {});
    expect(ScriptedWorker.made).toHaveLength(2);
    ScriptedWorker.made[1].reply({ requestId: ScriptedWorker.made[1].lastId, status: "success", preview: "cube" });
    expect((await second).preview).toBe("cube");
  });

  it("takes a model's own time-out text", async () => {
    const models = new PreviewWorkerClient<{ format: string }, WorkerReply>(() => new ScriptedWorker() as unknown as Worker, 60_000, { ...texts, timedOut: "" });
    const run = outcome(models.run({ format: "stl" }, [], () => {}, "STL parser timed out. Try opening the STL/3MF again or use a lighter model file."));
    vi.advanceTimersByTime(60_000);
    expect((await run as { error: string }).error).toBe("STL parser timed out. Try opening the STL/3MF again or use a lighter model file.");
  });

  it.each([
    ["an error reply", (w: ScriptedWorker) => w.reply({ requestId: w.lastId, status: "error", message: "Invalid STL" }), "Invalid STL", false],
    ["an error event with a message", (w: ScriptedWorker) => w.onerror?.({ message: "out of memory", preventDefault() {} } as ErrorEvent), "out of memory", true],
    ["an error event without one", (w: ScriptedWorker) => w.onerror?.({ message: "", preventDefault() {} } as ErrorEvent), texts.stopped, true],
    ["a message that cannot be read", (w: ScriptedWorker) => w.onmessageerror?.(), texts.stopped, true],
  ])("fails on %s", async (_name, act, message, ends) => {
    const c = client();
    const run = outcome(c.run({ fileName: "x.gcode" }, [], () => {}));
    const worker = ScriptedWorker.made[0];
    act(worker);
    expect(await run).toEqual({ error: message, superseded: false });
    expect(worker.terminated).toBe(ends);
    vi.advanceTimersByTime(300_000);
  });

  it("a newer request replaces the pending one, which is dropped as superseded", async () => {
    const c = client();
    const first = outcome(c.run({ fileName: "a.gcode" }, [], () => {}));
    const second = c.run({ fileName: "b.gcode" }, [], () => {});
    expect(await first).toEqual({ error: "superseded", superseded: true });
    const worker = ScriptedWorker.made[0];
    worker.reply({ requestId: 1, status: "success", preview: "a" });
    worker.reply({ requestId: 2, status: "success", preview: "b" });
    expect((await second).preview).toBe("b");
    expect(ScriptedWorker.made).toHaveLength(1);
  });

  it("says so without workers", async () => {
    vi.stubGlobal("Worker", undefined);
    expect(await outcome(client().run({ fileName: "a.gcode" }, [], () => {}))).toEqual({ error: texts.noWorkers, superseded: false });
  });
});
