// A send result's timings as a HAR entry's: -1 where the phase is unknown.
import type { SendResult } from "../roads/types";

export interface HarTimings {
  blocked: number;
  dns: number;
  connect: number;
  ssl: number;
  send: number;
  wait: number;
  receive: number;
}

const orUnknown = (ms: number) => (ms > 0 ? ms : -1);

export function harTimings(result: Pick<SendResult, "timings" | "durationMs">): HarTimings {
  const t = result.timings;
  if (!t) return { blocked: -1, dns: -1, connect: -1, ssl: -1, send: 0, wait: result.durationMs, receive: 0 };
  // Coarse and combined timings hold no separate DNS or TLS time.
  const split = !t.setupCombined && !t.coarse;
  return {
    blocked: orUnknown(t.blockedMs),
    dns: split ? orUnknown(t.dnsMs) : -1,
    connect: t.connectionReused ? -1 : orUnknown(t.connectMs + t.tlsMs),
    ssl: split ? orUnknown(t.tlsMs) : -1,
    send: t.sendMs,
    wait: t.waitMs,
    receive: t.downloadMs,
  };
}
