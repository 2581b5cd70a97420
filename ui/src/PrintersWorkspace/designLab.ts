// The AI Design Lab's rules, all in the page: its choices, the script's source("…") first line,
// the snippets, and the local proposal that "Create AI operation" records. Nothing is sent. Pure.
import { texts } from "./strings";

export type LabSource = keyof typeof texts.lab.sources;
export type LabGoal = keyof typeof texts.lab.goals;
export type LabRegion = keyof typeof texts.lab.regions;
export type LabTool = keyof typeof texts.lab.tools;
export type LabSnippet = keyof typeof texts.lab.snippetLabels;

export const labSources = Object.keys(texts.lab.sources) as LabSource[];
export const labGoals = Object.keys(texts.lab.goals) as LabGoal[];
export const labRegions = Object.keys(texts.lab.regions) as LabRegion[];
export const labTools = Object.keys(texts.lab.tools) as LabTool[];
export const labSnippets = Object.keys(texts.lab.snippetLabels) as LabSnippet[];

export function sourceLine(source: LabSource): string {
  return `source("${source}")`;
}

const sourceLinePattern = /^source\(".*"\)\s*$/;

/** The script with its first line naming `source`: an existing source line is replaced, else one is put first. */
export function withSource(script: string, source: LabSource): string {
  const lines = script.split("\n");
  if (sourceLinePattern.test(lines[0] ?? "")) return [sourceLine(source), ...lines.slice(1)].join("\n");
  return script === "" ? sourceLine(source) : `${sourceLine(source)}\n${script}`;
}

export function snippetLine(snippet: LabSnippet, region: LabRegion, goal: LabGoal): string {
  switch (snippet) {
    case "strengthen_face":
      return `strengthen_face(region="${region}", goal="${goal}", wall_loops=2)`;
    case "add_rib":
      return `add_rib(region="${region}", width_mm=1.2, height_mm=4)`;
    case "lighten_zone":
      return `lighten_zone(region="${region}", infill_ratio=0.15)`;
    case "support_cleanup":
      return `support_cleanup(region="${region}", min_overhang_deg=45)`;
  }
}

/** The script with `line` added at its end, on a line of its own. */
export function appendLine(script: string, line: string): string {
  if (script === "") return line;
  return script.endsWith("\n") ? `${script}${line}` : `${script}\n${line}`;
}

export interface LabDraft {
  source: LabSource;
  goal: LabGoal;
  region: LabRegion;
  tool: LabTool;
  notes: string;
  script: string;
}

export function defaultLabDraft(): LabDraft {
  return { source: "current_print", goal: "balanced", region: "current_layer", tool: "select", notes: "", script: sourceLine("current_print") };
}

export interface LabOperation extends LabDraft {
  printerId: string;
  createdAt: string;
}

export type LabResult = { ok: true; operation: LabOperation } | { ok: false; message: string };

/** The recorded proposal, which needs a printer and a source that printer has. */
export function createOperation(draft: LabDraft, printerId: string | null, available: readonly LabSource[], now: Date): LabResult {
  if (printerId === null) return { ok: false, message: texts.lab.needsPrinter };
  if (!available.includes(draft.source)) return { ok: false, message: texts.lab.sourceUnavailable };
  return { ok: true, operation: { ...draft, printerId, createdAt: now.toISOString() } };
}

/** The current print is a source while the printer has an active file; previews add theirs. */
export function availableSources(activeFile: string, previewSources: readonly LabSource[]): LabSource[] {
  const sources = new Set<LabSource>(previewSources);
  if (activeFile !== "") sources.add("current_print");
  return labSources.filter((source) => sources.has(source));
}
