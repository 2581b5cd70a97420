// The settings mapping as the server keeps it: JSON text, where anything that is not a JSON
// mapping reads as empty and an empty mapping is written as "".
import type { Settings } from "./records";
import { isMapping } from "./yamlText";

export function settingsFromJson(text: string): Settings {
  if (text.trim() === "") return {};
  try {
    // JSON.parse defines "__proto__" as an own key; it never sets a prototype.
    const value: unknown = JSON.parse(text);
    return isMapping(value) ? value : {};
  } catch {
    return {};
  }
}

export function settingsToJson(settings: Settings): string {
  return Object.keys(settings).length === 0 ? "" : JSON.stringify(settings);
}
