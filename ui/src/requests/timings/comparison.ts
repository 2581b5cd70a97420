// The comparison of runs from this computer and from the Quelvar server: median and p95 per
// phase group, and the verdict on the totals.
import type { SendResult } from "../roads/types";
import { percentile } from "./phases";
import { fasterText, rowLabels, sameTimeText, type LocalName } from "./strings";

export interface Cell {
  median?: number;
  p95?: number;
}

export interface ComparisonRow {
  key: keyof typeof rowLabels;
  label: string;
  local: Cell;
  server: Cell;
}

function cell(values: number[]): Cell {
  const median = percentile(values, 50);
  return median === undefined ? {} : { median, p95: percentile(values, 95) };
}

const totalOf = (r: SendResult) => (r.timings && r.timings.totalMs > 0 ? r.timings.totalMs : r.durationMs);

export function comparisonTable(local: readonly SendResult[], server: readonly SendResult[]): ComparisonRow[] {
  const row = (key: ComparisonRow["key"], pick: (r: SendResult) => number | undefined): ComparisonRow => {
    const values = (results: readonly SendResult[]) => results.map(pick).filter((v): v is number => v !== undefined);
    return { key, label: rowLabels[key], local: cell(values(local)), server: cell(values(server)) };
  };
  const rows = [
    row("total", totalOf),
    row("connection", (r) => (r.timings && !r.timings.coarse ? r.timings.dnsMs + r.timings.connectMs + r.timings.tlsMs : undefined)),
    row("wait", (r) => r.timings?.waitMs),
    row("download", (r) => r.timings?.downloadMs),
  ];
  return rows.filter((r) => r.key === "total" || r.local.median !== undefined || r.server.median !== undefined);
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The verdict on the totals' medians; empty when either side has none. */
export function verdict(table: readonly ComparisonRow[], localName: LocalName): string {
  const total = table.find((r) => r.key === "total");
  const local = total?.local.median;
  const server = total?.server.median;
  if (local === undefined || server === undefined) return "";
  const d = Math.abs(local - server);
  if (d < 20 || d < 0.15 * Math.max(local, server)) return sameTimeText(capitalised(localName));
  const ms = Math.round(d);
  return local < server
    ? fasterText(capitalised(localName), ms, "the Quelvar server")
    : fasterText("The Quelvar server", ms, localName);
}
