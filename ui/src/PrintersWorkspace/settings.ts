// The workspace settings kept in this browser: auto refresh, the live stream, the refresh interval
// and each printer's SSH settings (a secret's reference only). Read with defaults and clamps, saved on change.
import { create } from "zustand";
import { readStored, writeStored } from "../server/storage";
import { isSshAuthMode, type SshAuthMode } from "./machines";

export const settingsKey = "movrane.printers.workspaceSettings";

export const minIntervalMs = 500;
export const maxIntervalMs = 120_000;
export const intervalChoicesMs = [500, 1_000, 3_000, 5_000, 10_000, 15_000, 30_000, 60_000, 120_000] as const;

export interface SshSettings {
  enabled: boolean;
  host: string;
  port: number;
  username: string;
  authMode: SshAuthMode;
  /** The name of a secret the server keeps; never the secret. */
  keyReference: string;
  gcodePath: string;
  klipperConfigPath: string;
}

export interface PrinterSettings {
  autoRefreshEnabled: boolean;
  liveStreamEnabled: boolean;
  refreshIntervalMs: number;
  sshConnections: Record<string, SshSettings>;
}

export function defaultSshSettings(): SshSettings {
  return {
    enabled: false,
    host: "",
    port: 22,
    username: "pi",
    authMode: "private_key",
    keyReference: "",
    gcodePath: "~/printer_data/gcodes",
    klipperConfigPath: "~/printer_data/config/printer.cfg",
  };
}

export function defaultSettings(): PrinterSettings {
  return { autoRefreshEnabled: true, liveStreamEnabled: true, refreshIntervalMs: 10_000, sshConnections: {} };
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function clampInterval(value: number): number {
  return Number.isFinite(value) ? clamp(Math.round(value), minIntervalMs, maxIntervalMs) : defaultSettings().refreshIntervalMs;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function readSsh(value: unknown): SshSettings {
  const d = defaultSshSettings();
  if (!isRecord(value)) return d;
  const port = typeof value.port === "number" && Number.isFinite(value.port) ? clamp(Math.round(value.port), 1, 65535) : d.port;
  const authMode = typeof value.authMode === "string" && isSshAuthMode(value.authMode) ? value.authMode : d.authMode;
  return {
    enabled: flag(value.enabled, d.enabled),
    host: text(value.host, d.host),
    port,
    username: text(value.username, d.username),
    authMode,
    keyReference: text(value.keyReference, d.keyReference),
    gcodePath: text(value.gcodePath, d.gcodePath),
    klipperConfigPath: text(value.klipperConfigPath, d.klipperConfigPath),
  };
}

/** The stored settings; what cannot be read takes its default, the interval its clamp. */
export function parseSettings(stored: string | null): PrinterSettings {
  const d = defaultSettings();
  let value: unknown;
  try {
    value = stored === null ? undefined : JSON.parse(stored);
  } catch {
    value = undefined;
  }
  if (!isRecord(value)) return d;
  const connections = isRecord(value.sshConnections) ? value.sshConnections : {};
  return {
    autoRefreshEnabled: flag(value.autoRefreshEnabled, d.autoRefreshEnabled),
    liveStreamEnabled: flag(value.liveStreamEnabled, d.liveStreamEnabled),
    refreshIntervalMs: typeof value.refreshIntervalMs === "number" ? clampInterval(value.refreshIntervalMs) : d.refreshIntervalMs,
    sshConnections: Object.fromEntries(Object.entries(connections).map(([id, ssh]) => [id, readSsh(ssh)])),
  };
}

function amount(value: number): string {
  return String(Math.round(value * 100) / 100);
}

/** "500 ms" below a second, "1 sec" below a minute, else "1 min". */
export function intervalLabel(ms: number): string {
  if (ms < 1_000) return `${amount(ms)} ms`;
  if (ms < 60_000) return `${amount(ms / 1_000)} sec`;
  return `${amount(ms / 60_000)} min`;
}

/** The choices, with the current value among them when it is not one. */
export function intervalOptions(current: number): number[] {
  const all: number[] = [...intervalChoicesMs];
  if (!all.includes(current)) all.push(current);
  return all.sort((a, b) => a - b);
}

interface SettingsStore extends PrinterSettings {
  setAutoRefresh(on: boolean): void;
  setLiveStream(on: boolean): void;
  setRefreshInterval(ms: number): void;
  setSsh(printerId: string, change: Partial<SshSettings>): void;
}

function save(state: PrinterSettings): void {
  const { autoRefreshEnabled, liveStreamEnabled, refreshIntervalMs, sshConnections } = state;
  writeStored(settingsKey, JSON.stringify({ autoRefreshEnabled, liveStreamEnabled, refreshIntervalMs, sshConnections }));
}

export const usePrinterSettings = create<SettingsStore>((set, get) => {
  const change = (next: Partial<PrinterSettings>) => {
    set(next);
    save(get());
  };
  return {
    ...parseSettings(readStored(settingsKey)),
    setAutoRefresh: (on) => change({ autoRefreshEnabled: on }),
    setLiveStream: (on) => change({ liveStreamEnabled: on }),
    setRefreshInterval: (ms) => change({ refreshIntervalMs: clampInterval(ms) }),
    setSsh: (printerId, patch) =>
      change({ sshConnections: { ...get().sshConnections, [printerId]: { ...sshSettingsOf(get(), printerId), ...patch } } }),
  };
});

export function sshSettingsOf(settings: Pick<PrinterSettings, "sshConnections">, printerId: string): SshSettings {
  return settings.sshConnections[printerId] ?? defaultSshSettings();
}

/** For tests and a changed storage: the store reads the stored settings again. */
export function reloadPrinterSettings(): void {
  usePrinterSettings.setState(parseSettings(readStored(settingsKey)));
}
