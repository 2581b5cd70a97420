// Which local model server and model the user chose, kept in the page's storage; unreadable or
// missing values read as their defaults.
import { readStored, writeStored } from "../../server/storage";
import { runtimeLabels } from "./strings";

export type RuntimeId = "ollama" | "lmstudio" | "custom";
export type ModelMode = "cloud" | "local" | "hybrid";

export interface LocalRuntime {
  id: RuntimeId;
  label: string;
  defaultBaseUrl: string;
}

/** In the order the pickers offer them. */
export const RUNTIMES: readonly LocalRuntime[] = [
  { id: "ollama", label: runtimeLabels.ollama, defaultBaseUrl: "http://127.0.0.1:11434/v1" },
  { id: "lmstudio", label: runtimeLabels.lmstudio, defaultBaseUrl: "http://127.0.0.1:1234/v1" },
  { id: "custom", label: runtimeLabels.custom, defaultBaseUrl: "http://127.0.0.1:8080/v1" },
];

export interface ModelSettings {
  baseUrl: string;
  mode: ModelMode;
  model: string;
  runtime: RuntimeId;
}

export const modelSettingsKey = "quelvar.flows.aiModel.v1";

const ollamaBaseUrl = RUNTIMES[0].defaultBaseUrl;

/** The settings in a stored text; anything missing or unreadable takes its default. */
export function readModelSettings(text: string | null): ModelSettings {
  let stored: Record<string, unknown> = {};
  if (text !== null) {
    try {
      const value: unknown = JSON.parse(text);
      if (typeof value === "object" && value !== null && !Array.isArray(value)) stored = value as Record<string, unknown>;
    } catch {
      // Unreadable: all defaults.
    }
  }
  return {
    baseUrl: typeof stored.baseUrl === "string" && stored.baseUrl !== "" ? stored.baseUrl : ollamaBaseUrl,
    mode: stored.mode === "local" || stored.mode === "hybrid" ? stored.mode : "cloud",
    model: typeof stored.model === "string" ? stored.model : "",
    runtime: stored.runtime === "lmstudio" || stored.runtime === "custom" ? stored.runtime : "ollama",
  };
}

export function loadModelSettings(): ModelSettings {
  return readModelSettings(readStored(modelSettingsKey));
}

/** Stores the settings; a refused write leaves them for this page only. */
export function saveModelSettings(settings: ModelSettings): void {
  const { baseUrl, mode, model, runtime } = settings;
  writeStored(modelSettingsKey, JSON.stringify({ baseUrl, mode, model, runtime }));
}

/** The settings with another runtime chosen and its default address in place of the old one. */
export function withRuntime(settings: ModelSettings, id: RuntimeId): ModelSettings {
  const runtime = RUNTIMES.find((r) => r.id === id) ?? RUNTIMES[0];
  return { ...settings, runtime: runtime.id, baseUrl: runtime.defaultBaseUrl };
}
