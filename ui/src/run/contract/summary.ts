// The settings' summary of a change report: a head line, the counts, and at most 12 of the
// changes that matter to clients.
import { summaryTexts as texts } from "./strings";
import type { ChangeReport } from "./types";

export const summaryListLimit = 12;

export function changeSummary(report: ChangeReport): string[] {
  const { breaking, warning, info } = report.summary;
  const head = breaking > 0 ? texts.breaking(breaking) : warning > 0 ? texts.noBreaking : info > 0 ? texts.onlyAdditions : texts.noChanges;
  const notable = report.changes.filter((c) => c.severity !== "info");
  const lines = [head, texts.counts(warning, info)];
  for (const c of notable.slice(0, summaryListLimit)) lines.push(texts.change(c.operation, c.location, c.message));
  if (notable.length > summaryListLimit) lines.push(texts.more(notable.length - summaryListLimit));
  return lines;
}
