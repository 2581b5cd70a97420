// The diagnostics drawer's rules: its tabs, the one registration point of the response history
// that Network and Performance show, and their formats (sizes, durations, times, domains, paths).
import { drawerTexts } from "./strings";

export const drawerTabs = ["Console", "Network", "Performance", "Terminal", "Issues"] as const;
export type DrawerTab = (typeof drawerTabs)[number];

/** One response of the history, as the drawer shows it. */
export interface NetworkEntry {
  id: string;
  method: string;
  statusCode: number;
  statusText: string;
  url: string;
  /** ISO time the response came. */
  at: string;
  durationMs: number;
  sizeBytes: number;
}

/** Where the history comes from: the sending issue registers its store here. */
export interface ResponseHistorySource {
  entries(): readonly NetworkEntry[];
  clear(): void;
  subscribe(listener: () => void): () => void;
}

let source: ResponseHistorySource | null = null;
const listeners = new Set<() => void>();

export function registerResponseHistory(next: ResponseHistorySource | null): void {
  source = next;
  for (const listener of listeners) listener();
}

export function responseHistory(): ResponseHistorySource | null {
  return source;
}

/** Hears a new source as well as the source's own changes. */
export function subscribeResponseHistory(listener: () => void): () => void {
  listeners.add(listener);
  const inner = source?.subscribe(listener);
  return () => {
    listeners.delete(listener);
    inner?.();
  };
}

export interface TerminalEntry {
  at: string;
  output: string;
}

export function firstTerminalEntry(at: string): TerminalEntry {
  return { at, output: drawerTexts.terminalStart.join("\n") };
}

export function sizeText(bytes: number): string {
  if (!(bytes > 0)) return "-";
  if (bytes < 1024) return `${Math.round(bytes)}B`;
  if (bytes < 1_048_576) return `${(bytes / 1024).toFixed(1)}KB`;
  return `${(bytes / 1_048_576).toFixed(1)}MB`;
}

export function durationText(ms: number): string {
  return Number.isFinite(ms) ? `${Math.round(ms)}ms` : "-";
}

/** Local time on the 24-hour clock; "-" when the text is no time. */
export function timeText(iso: string): string {
  const date = new Date(iso);
  if (iso === "" || Number.isNaN(date.getTime())) return "-";
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

function parsedUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

export function domainText(url: string): string {
  if (url.trim() === "") return "-";
  return parsedUrl(url)?.host ?? url;
}

export function pathText(url: string): string {
  const parsed = parsedUrl(url);
  const path = parsed ? `${parsed.pathname}${parsed.search}` : "";
  return path === "" ? "/" : path;
}

export function statusText(entry: NetworkEntry): string {
  return entry.statusCode > 0 ? String(entry.statusCode) : entry.statusText;
}

export interface PerformanceSummary {
  latestDuration: string;
  latestSize: string;
  averageDuration: string;
  successful: string;
}

/** The newest entry is the last one. */
export function performanceOf(entries: readonly NetworkEntry[]): PerformanceSummary {
  const latest = entries[entries.length - 1];
  if (!latest) return { latestDuration: "-", latestSize: "-", averageDuration: "-", successful: "-" };
  const average = entries.reduce((sum, e) => sum + e.durationMs, 0) / entries.length;
  const ok = entries.filter((e) => e.statusCode >= 200 && e.statusCode <= 399).length;
  return { latestDuration: durationText(latest.durationMs), latestSize: sizeText(latest.sizeBytes), averageDuration: durationText(average), successful: `${ok}/${entries.length}` };
}

export function issueHeading(issue: { code: string; numericCode: string; title: string }): string {
  return [issue.code, issue.numericCode, issue.title].filter((part) => part !== "").join(" · ");
}
