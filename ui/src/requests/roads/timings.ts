// One timings record from whatever a road reports: phases that are not finite and above zero
// count as 0, flags only when exactly true, and no record at all when every phase is zero.
import type { Timings } from "./types";

const phases = ["blockedMs", "dnsMs", "connectMs", "tlsMs", "sendMs", "waitMs", "downloadMs"] as const;

function positive(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

export function normaliseTimings(source: unknown): Timings | undefined {
  if (source === null || typeof source !== "object") return undefined;
  const s = source as Record<string, unknown>;
  const timings: Timings = {
    blockedMs: positive(s.blockedMs),
    dnsMs: positive(s.dnsMs),
    connectMs: positive(s.connectMs),
    tlsMs: positive(s.tlsMs),
    sendMs: positive(s.sendMs),
    waitMs: positive(s.waitMs),
    downloadMs: positive(s.downloadMs),
    totalMs: positive(s.totalMs),
    connectionReused: s.connectionReused === true,
    protocol: typeof s.protocol === "string" ? s.protocol : "",
    redirects: positive(s.redirects),
  };
  if (s.coarse === true) timings.coarse = true;
  if (s.setupCombined === true) timings.setupCombined = true;
  if (phases.every((phase) => timings[phase] === 0)) return undefined;
  return timings;
}
