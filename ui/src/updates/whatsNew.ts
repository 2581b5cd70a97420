// The what's-new settings in the page's storage (the version whose notes were seen, whether the
// automatic dialog is on) and the window event that opens the dialog with every note.
import { readStored, writeStored } from "../server/storage";
import { manualWhatsNewEvent } from "./slot";

export { manualWhatsNewEvent };

export const lastSeenKey = "movrane.changelog.lastSeenVersion";
export const enabledKey = "movrane.changelog.whatsNewEnabled";

/** The version whose notes the user has seen; null when none was stored. */
export function seenVersion(): string | null {
  return readStored(lastSeenKey);
}

export function markSeen(version: string): void {
  writeStored(lastSeenKey, version);
}

/** The automatic dialog is on unless switched off. */
export function whatsNewEnabled(): boolean {
  return readStored(enabledKey) !== "false";
}

export function setWhatsNewEnabled(on: boolean): void {
  writeStored(enabledKey, on ? "true" : "false");
}

/** Opens the what's-new dialog with every note (wherever the frame is shown). */
export function openWhatsNew(): void {
  window.dispatchEvent(new Event(manualWhatsNewEvent));
}
