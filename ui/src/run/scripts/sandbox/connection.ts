// How the page reaches the engine: a module worker per sandbox, started on the first phase, kept
// warm, and ended at once on Stop, when the watchdog fires or when the engine breaks.
import type { EngineOutcome, EnginePhase, WorkerMessage } from "./protocol";

export interface PhaseEvents {
  line(text: string): void;
  unit(index: number): void;
}

/** Why a phase ended without an outcome of the engine. */
export class EngineFailure extends Error {
  constructor(readonly kind: "stopped" | "watchdog" | "broken", message: string) {
    super(message);
  }
}

export interface EngineConnection {
  /** Runs one phase; rejects with EngineFailure. `signal` ends it at once. */
  run(phase: EnginePhase, events: PhaseEvents, signal?: AbortSignal): Promise<EngineOutcome>;
  close(): void;
}

/** Extra time the page gives the engine's own deadline before it ends the worker itself. */
export const watchdogGraceMs = 5000;

export interface WorkerOptions {
  /** Makes the worker; the sandbox's own module worker unless given (tests give one that never answers). */
  createWorker?: () => Worker;
  graceMs?: number;
}

const sandboxWorker = () => new Worker(new URL("./worker.ts", import.meta.url), { type: "module" });

export function workerConnection({ createWorker = sandboxWorker, graceMs = watchdogGraceMs }: WorkerOptions = {}): EngineConnection {
  let worker: Worker | undefined;
  let next = 0;

  const end = () => {
    worker?.terminate();
    worker = undefined;
  };

  return {
    run(phase, events, signal) {
      return new Promise<EngineOutcome>((resolve, reject) => {
        if (signal?.aborted) return reject(new EngineFailure("stopped", "stopped"));
        worker ??= createWorker();
        const current = worker;
        const id = ++next;
        let watchdog: ReturnType<typeof setTimeout> | undefined;
        const arm = () => {
          clearTimeout(watchdog);
          watchdog = setTimeout(() => settle(() => reject(new EngineFailure("watchdog", "no answer"))), phase.deadlineMs + graceMs);
        };
        const onAbort = () => settle(() => reject(new EngineFailure("stopped", "stopped")));
        const onMessage = (event: MessageEvent<WorkerMessage>) => {
          const message = event.data;
          if (message.id !== id) return;
          if (message.kind === "line") events.line(message.line);
          else if (message.kind === "unit") {
            events.unit(message.index);
            arm();
          } else if (message.kind === "done") settle(() => resolve(JSON.parse(message.outcome) as EngineOutcome), false);
          else settle(() => reject(new EngineFailure("broken", message.message)));
        };
        const onError = (event: Event) =>
          settle(() => reject(new EngineFailure("broken", event instanceof ErrorEvent && event.message ? event.message : "the worker failed")));
        function settle(finish: () => void, replace = true) {
          clearTimeout(watchdog);
          current.removeEventListener("message", onMessage);
          current.removeEventListener("error", onError);
          current.removeEventListener("messageerror", onError);
          signal?.removeEventListener("abort", onAbort);
          // Stop, the watchdog and a broken engine end this worker; the next phase starts a fresh one.
          if (replace && worker === current) end();
          finish();
        }
        current.addEventListener("message", onMessage);
        current.addEventListener("error", onError);
        current.addEventListener("messageerror", onError);
        signal?.addEventListener("abort", onAbort, { once: true });
        arm();
        current.postMessage({ id, phase: JSON.stringify(phase) });
      });
    },
    close: end,
  };
}
