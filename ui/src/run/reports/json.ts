// The JSON report: a versioned header and the run summary, two-space indented.
import type { RunSummary } from "../runner/runList";

export function jsonReport(summary: RunSummary, at: Date): string {
  return `${JSON.stringify({ schemaVersion: 1, kind: "collection", generatedAt: at.toISOString(), ...summary }, null, 2)}\n`;
}
