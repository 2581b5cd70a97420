// When a diagram is saved to the server: one restartable timer per diagram after its last change,
// at most one save in flight per diagram (a request meanwhile runs once more after the answer),
// and what a failed save, reload or version fetch says to the user.
import { Code, ConnectError } from "@connectrpc/connect";
import { userTextOf } from "../server/errors";
import { saveTexts } from "./strings";

export const saveDelayMs = 1500;

export type NoticeTone = "info" | "conflict" | "error";

export interface Notice {
  tone: NoticeTone;
  text: string;
  /** Under the text, one line each (import warnings and the like). */
  details?: string[];
}

/** A save answer without the diagram in it. */
export class MissingDiagramError extends Error {}

export function saveNoticeOf(error: unknown): Notice {
  if (error instanceof MissingDiagramError) return { tone: "error", text: error.message };
  if (error instanceof ConnectError) {
    switch (error.code) {
      case Code.Aborted:
        return { tone: "conflict", text: saveTexts.conflict };
      case Code.PermissionDenied:
        return { tone: "error", text: userTextOf(error, saveTexts.permission) };
      default:
        return { tone: "error", text: userTextOf(error) };
    }
  }
  return { tone: "error", text: userTextOf(error) };
}

const isNotFound = (error: unknown) => error instanceof ConnectError && error.code === Code.NotFound;

/** A reload that failed: the diagram is gone when the server does not know it. */
export function reloadNoticeOf(error: unknown): Notice {
  return { tone: "error", text: isNotFound(error) || error instanceof MissingDiagramError ? saveTexts.gone : userTextOf(error) };
}

/** A version that could not be fetched: no longer kept when the server does not know it. */
export function versionErrorOf(error: unknown, version: number): string {
  return isNotFound(error) || error instanceof MissingDiagramError ? saveTexts.versionGone(version) : userTextOf(error);
}

/** Deleting for everyone ignores a diagram the server no longer has. */
export function isGoneOnDelete(error: unknown): boolean {
  return /not found/i.test(error instanceof ConnectError ? error.rawMessage : error instanceof Error ? error.message : String(error));
}

type Waiter = (ok: boolean) => void;

/**
 * The save timing of one workspace's diagrams. `run` saves the diagram as it is at that moment
 * and tells whether the save took; the scheduler never runs two saves of one diagram at once.
 */
export class SaveScheduler {
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly inFlight = new Set<string>();
  /** Diagrams that changed, or were asked to save, while a save was in flight; with their waiters. */
  private readonly again = new Map<string, Waiter[]>();
  private closed = false;

  constructor(
    private readonly run: (id: string) => Promise<boolean>,
    private readonly delayMs: number = saveDelayMs,
  ) {}

  /** A change: the save follows `delayMs` after the last one. */
  changed(id: string): void {
    if (this.closed) return;
    if (this.inFlight.has(id)) {
      if (!this.again.has(id)) this.again.set(id, []);
      return;
    }
    this.clearTimer(id);
    this.timers.set(
      id,
      setTimeout(() => {
        this.timers.delete(id);
        void this.start(id, []);
      }, this.delayMs),
    );
  }

  /** Saves at once, or right after the save in flight; tells whether the save of what is there now took. */
  saveNow(id: string): Promise<boolean> {
    this.clearTimer(id);
    if (this.closed) return Promise.resolve(false);
    return new Promise((resolve) => {
      if (this.inFlight.has(id)) {
        this.again.set(id, [...(this.again.get(id) ?? []), resolve]);
        return;
      }
      void this.start(id, [resolve]);
    });
  }

  isSaving(id: string): boolean {
    return this.inFlight.has(id);
  }

  /** Drops the diagram's timer (a delete, a reload). */
  cancel(id: string): void {
    this.clearTimer(id);
    this.again.delete(id);
  }

  /** The workspace is left: no timer fires and nothing starts any more. */
  close(): void {
    this.closed = true;
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
    for (const waiters of this.again.values()) waiters.forEach((w) => w(false));
    this.again.clear();
  }

  private clearTimer(id: string): void {
    const timer = this.timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(id);
  }

  private async start(id: string, waiters: Waiter[]): Promise<void> {
    this.inFlight.add(id);
    let ok = false;
    try {
      ok = await this.run(id);
    } catch {
      ok = false;
    }
    this.inFlight.delete(id);
    waiters.forEach((w) => w(ok));
    const next = this.again.get(id);
    if (next === undefined) return;
    this.again.delete(id);
    if (this.closed) next.forEach((w) => w(false));
    else void this.start(id, next);
  }
}
