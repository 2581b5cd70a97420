// The phase list of a send's timings, the one-sentence diagnosis, and the duration text.
import type { Timings } from "../roads/types";
import { coarseWaitHint, combinedConnect, diagnosisText, phaseTexts } from "./strings";

export type PhaseKey = keyof typeof phaseTexts;

export interface Phase {
  key: PhaseKey;
  label: string;
  hint: string;
  durationMs: number;
  /** The sum of every phase before it, listed or not. */
  startMs: number;
}

const order: ReadonlyArray<[PhaseKey, keyof Timings]> = [
  ["blocked", "blockedMs"],
  ["dns", "dnsMs"],
  ["connect", "connectMs"],
  ["tls", "tlsMs"],
  ["send", "sendMs"],
  ["wait", "waitMs"],
  ["download", "downloadMs"],
];

/** The phases above zero, and the wait phase always, in their fixed order. */
export function phases(timings: Timings): Phase[] {
  const out: Phase[] = [];
  let start = 0;
  for (const [key, field] of order) {
    const durationMs = timings[field] as number;
    if (durationMs > 0 || key === "wait") {
      let { label, hint }: { label: string; hint: string } = phaseTexts[key];
      if (key === "wait" && timings.coarse) hint = coarseWaitHint;
      if (key === "connect" && timings.setupCombined) ({ label, hint } = combinedConnect);
      out.push({ key, label, hint, durationMs, startMs: start });
    }
    start += durationMs;
  }
  return out;
}

/** Where the time went, in one sentence; empty when no time is known. */
export function diagnosis(timings: Timings): string {
  const listed = phases(timings);
  const total = Math.max(timings.totalMs, listed.reduce((sum, p) => sum + p.durationMs, 0));
  if (total <= 0) return "";
  if (total < 30) return diagnosisText.fast;
  const longest = listed.reduce((best, p) => (p.durationMs > best.durationMs ? p : best));
  const share = Math.round((longest.durationMs / total) * 100);
  if (share < 40) return diagnosisText.spread;
  switch (longest.key) {
    case "wait":
      return timings.coarse ? diagnosisText.waitCoarse(share) : diagnosisText.wait(share);
    case "download":
      return diagnosisText.download(share);
    case "blocked":
      return diagnosisText.blocked(share);
    default:
      return diagnosisText.setup(share, longest.label);
  }
}

/**
 * 1,000 ms and more in seconds with two decimals, 10 ms and more in whole ms, less with one
 * decimal. The unit is chosen after rounding, so 999.6 reads "1.00 s" and 9.96 "10 ms".
 */
export function durationText(ms: number): string {
  if (Math.round(ms) >= 1000) return `${(ms / 1000).toFixed(2)} s`;
  if (Math.round(ms * 10) / 10 >= 10) return `${Math.round(ms)} ms`;
  return `${ms.toFixed(1)} ms`;
}

/** The q-th percentile: the median of an even count is the mean of the middle two; otherwise
 *  the value at ceil(q/100 × count), counted from 1. None for a list without finite values. */
export function percentile(values: readonly number[], q: number): number | undefined {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  const n = sorted.length;
  if (n === 0) return undefined;
  if (q === 50 && n % 2 === 0) return (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  const position = Math.min(n, Math.max(1, Math.ceil((q / 100) * n)));
  return sorted[position - 1];
}
