// The workspace's local response history: newest first, at most 25 entries in local storage, read
// leniently (entries without their identity are dropped), and the source of the drawer's Network
// and Performance tabs.
import { readStoredJson, removeStored, writeStored } from "../../server/storage";
import { type NetworkEntry, type ResponseHistorySource, registerResponseHistory } from "../drawer";
import { useCollectionsStore } from "../store";

export const maxHistoryEntries = 25;

export interface HistoryEntry {
  id: string;
  method: string;
  url: string;
  status: string;
  statusCode: number;
  durationMs: number;
  bodyBytes: number;
  /** ISO time the answer was recorded. */
  timestamp: string;
}

export type AnsweredResponse = Omit<HistoryEntry, "id" | "timestamp">;

export function historyKey(organizationId: string, workspaceId: string): string {
  return `quelvar:http-response-history:${organizationId}:${workspaceId}`;
}

const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

/** Grows with every change of any workspace's history; for useSyncExternalStore. */
export function historyVersion(): number {
  return version;
}

export function subscribeHistory(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const number = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function entryOf(value: unknown): HistoryEntry | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = value as Record<string, unknown>;
  const [id, timestamp, method, url] = [text(raw.id), text(raw.timestamp), text(raw.method), text(raw.url)];
  if (id === "" || timestamp === "" || method === "" || url === "") return null;
  return {
    id,
    method,
    url,
    status: text(raw.status),
    statusCode: number(raw.statusCode),
    durationMs: number(raw.durationMs),
    bodyBytes: number(raw.bodyBytes),
    timestamp,
  };
}

/** Newest first; anything unreadable reads as no history. */
export function readHistory(organizationId: string, workspaceId: string): HistoryEntry[] {
  const stored = readStoredJson(historyKey(organizationId, workspaceId));
  if (!Array.isArray(stored)) return [];
  const entries: HistoryEntry[] = [];
  for (const value of stored) {
    const entry = entryOf(value);
    if (entry) entries.push(entry);
    if (entries.length === maxHistoryEntries) break;
  }
  return entries;
}

/** Puts one answer at the front of the workspace's history and gives the entry it stored. */
export function recordResponse(organizationId: string, workspaceId: string, answer: AnsweredResponse, now = new Date()): HistoryEntry {
  const entry: HistoryEntry = {
    id: crypto.randomUUID(),
    method: answer.method,
    url: answer.url,
    status: answer.status,
    statusCode: answer.statusCode,
    durationMs: answer.durationMs,
    bodyBytes: answer.bodyBytes,
    timestamp: now.toISOString(),
  };
  const kept = [entry, ...readHistory(organizationId, workspaceId)].slice(0, maxHistoryEntries);
  writeStored(historyKey(organizationId, workspaceId), JSON.stringify(kept));
  changed();
  return entry;
}

export function clearHistory(organizationId: string, workspaceId: string): void {
  removeStored(historyKey(organizationId, workspaceId));
  changed();
}

function toNetworkEntry(entry: HistoryEntry): NetworkEntry {
  return {
    id: entry.id,
    method: entry.method,
    statusCode: entry.statusCode,
    statusText: entry.status,
    url: entry.url,
    at: entry.timestamp,
    durationMs: entry.durationMs,
    sizeBytes: entry.bodyBytes,
  };
}

let cached: { key: string; version: number; entries: readonly NetworkEntry[] } | null = null;

function current(): [string, string] {
  const { organizationId, workspaceId } = useCollectionsStore.getState();
  return [organizationId, workspaceId];
}

/** The open workspace's history for the drawer, oldest first as the drawer reads it. */
export const historySource: ResponseHistorySource = {
  entries() {
    const [org, ws] = current();
    const key = historyKey(org, ws);
    if (cached?.key !== key || cached.version !== version) {
      cached = { key, version, entries: readHistory(org, ws).reverse().map(toNetworkEntry) };
    }
    return cached.entries;
  },
  clear() {
    clearHistory(...current());
  },
  subscribe(listener) {
    const stopHistory = subscribeHistory(listener);
    const stopStore = useCollectionsStore.subscribe((next, previous) => {
      if (next.organizationId !== previous.organizationId || next.workspaceId !== previous.workspaceId) listener();
    });
    return () => {
      stopHistory();
      stopStore();
    };
  },
};

export function installResponseHistory(): void {
  registerResponseHistory(historySource);
}
