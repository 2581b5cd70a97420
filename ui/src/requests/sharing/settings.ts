// The sharing settings of this page ("quelvar.web.aiShare"): the stored object over the
// defaults; unreadable text gives the defaults, and a failed write is ignored.
import { readStored, writeStored } from "../../server/storage";

export const shareSettingsKey = "quelvar.web.aiShare";

export interface ShareSettings {
  enabled: boolean;
  includeSecrets: boolean;
}

export const defaultShareSettings: ShareSettings = { enabled: false, includeSecrets: false };

export function readShareSettings(): ShareSettings {
  let stored: unknown;
  try {
    stored = JSON.parse(readStored(shareSettingsKey) ?? "null");
  } catch {
    stored = null;
  }
  const settings = { ...defaultShareSettings };
  if (stored !== null && typeof stored === "object" && !Array.isArray(stored)) {
    const { enabled, includeSecrets } = stored as Record<string, unknown>;
    if (typeof enabled === "boolean") settings.enabled = enabled;
    if (typeof includeSecrets === "boolean") settings.includeSecrets = includeSecrets;
  }
  return settings;
}

export function writeShareSettings(settings: ShareSettings): void {
  writeStored(shareSettingsKey, JSON.stringify({ enabled: settings.enabled, includeSecrets: settings.includeSecrets }));
}
