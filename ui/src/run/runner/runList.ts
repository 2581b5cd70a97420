// The runner over a list: iterations, the delay between entries, stop-on-failure and the stop
// rules of suites, jumps set by scripts, data rows as one-iteration blocks, and the summary.
import { freshState, realWait, type RequestRunResult, type RunOptions, type RunState, type StepOutcome, type Wait } from "../step/types";

export const maxJumps = 1000;

export interface RunSummaryCounts {
  iterations: number;
  total: number;
  passed: number;
  failed: number;
  errors: number;
  tests: { passed: number; failed: number };
  durationMs: number;
  stoppedEarly: boolean;
  results: RequestRunResult[];
}

export interface RunSummary extends RunSummaryCounts {
  target: string;
  environment: string;
}

export interface RunInfo {
  /** 0-based, as scripts read it. */
  iteration: number;
  iterationCount: number;
}

export interface ListRun<E> {
  entries: readonly E[];
  options: RunOptions;
  signal?: AbortSignal;
  newState?: () => RunState;
  run: (entry: E, state: RunState, info: RunInfo, dataRow?: Readonly<Record<string, string>>) => Promise<StepOutcome>;
  /** The jump rule: the name a script's jump is matched against. */
  nameOf?: (entry: E) => string;
  onResult?: (result: RequestRunResult) => void;
  /** Suites: a result that stops the run (a failed setup step). */
  stopsAfter?: (result: RequestRunResult, entry: E) => boolean;
  /** Suites: entries that still run after a stop (cleanup steps). */
  runsAfterStop?: (entry: E) => boolean;
  wait?: Wait;
  now?: () => number;
}

export function cutIterations(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.min(100, Math.max(1, Math.floor(n))) : 1;
}

export function cutDelay(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.min(60_000, Math.max(0, Math.floor(n))) : 0;
}

interface Walk {
  started: boolean;
  results: RequestRunResult[];
}

/** One iteration; true when it stopped the run. */
async function iterate<E>(spec: ListRun<E>, walk: Walk, info: RunInfo, label: number, delayMs: number, dataRow?: Readonly<Record<string, string>>): Promise<boolean> {
  const { entries, signal } = spec;
  const wait = spec.wait ?? realWait;
  let state = (spec.newState ?? freshState)();
  let stopped = false;
  let jumps = 0;
  for (let index = 0; index < entries.length; ) {
    const entry = entries[index];
    if (stopped && !spec.runsAfterStop?.(entry)) {
      index += 1;
      continue;
    }
    if (signal?.aborted) return true;
    if (walk.started && delayMs > 0) {
      await wait(delayMs, signal);
      if (signal?.aborted) return true;
    }
    walk.started = true;
    const outcome = await spec.run(entry, state, info, dataRow);
    const result = { ...outcome.result, iteration: label };
    walk.results.push(result);
    spec.onResult?.(result);
    if (!stopped && ((spec.options.stopOnFailure === true && result.status !== "passed") || spec.stopsAfter?.(result, entry) === true)) stopped = true;
    const jump = outcome.state.nextRequest;
    state = { globals: outcome.state.globals, scriptVariables: outcome.state.scriptVariables };
    if (stopped || jump === undefined) {
      index += 1;
      continue;
    }
    jumps += 1;
    const target = jump === null ? -1 : entries.findIndex((e) => (spec.nameOf?.(e) ?? "") === jump);
    if (target < 0 || jumps > maxJumps) break;
    index = target;
  }
  return stopped;
}

export function summarise(results: RequestRunResult[], iterations: number, durationMs: number, stoppedEarly: boolean): RunSummaryCounts {
  const count = (status: string) => results.filter((r) => r.status === status).length;
  const tests = results.flatMap((r) => r.tests);
  return {
    iterations,
    total: results.length,
    passed: count("passed"),
    failed: count("failed"),
    errors: count("error"),
    tests: { passed: tests.filter((t) => t.passed).length, failed: tests.filter((t) => !t.passed).length },
    durationMs: Math.round(durationMs),
    stoppedEarly,
    results,
  };
}

/** With rows: one iteration per row, in order; without: the cut iteration count. */
export async function runList<E>(spec: ListRun<E>, dataRows?: ReadonlyArray<Readonly<Record<string, string>>>): Promise<RunSummaryCounts> {
  const now = spec.now ?? (() => performance.now());
  const started = now();
  const delayMs = cutDelay(spec.options.delayMs);
  const walk: Walk = { started: false, results: [] };
  let stoppedEarly = false;
  const rows = dataRows && dataRows.length > 0 ? dataRows : undefined;
  const iterations = rows ? rows.length : cutIterations(spec.options.iterations);
  for (let i = 0; i < iterations && !stoppedEarly; i += 1) {
    if (spec.signal?.aborted) {
      stoppedEarly = true;
      break;
    }
    stoppedEarly = await iterate(spec, walk, { iteration: i, iterationCount: iterations }, i + 1, delayMs, rows?.[i]);
  }
  if (spec.signal?.aborted) stoppedEarly = true;
  return summarise(walk.results, iterations, now() - started, stoppedEarly);
}

/** A list run with data rows, its summary naming what ran and with which environment. */
export async function runWithData<E>(spec: ListRun<E>, target: string, environment: string, dataRows?: ReadonlyArray<Readonly<Record<string, string>>>): Promise<RunSummary> {
  return { target, environment, ...(await runList(spec, dataRows)) };
}
