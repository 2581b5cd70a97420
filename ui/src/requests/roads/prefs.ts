// The stored road preferences, read on every send so a change in the settings applies at once.
import { readStored } from "../../server/storage";

export const desktopSendViaKey = "quelvar.desktop.sendVia";
export const webSendViaKey = "quelvar.web.sendVia";

export type DesktopPreference = "local" | "server";
export type WebPreference = "auto" | "desktop" | "extension" | "server";

export function desktopPreference(): DesktopPreference {
  return readStored(desktopSendViaKey) === "server" ? "server" : "local";
}

export function webPreference(): WebPreference {
  const value = readStored(webSendViaKey);
  return value === "desktop" || value === "extension" || value === "server" ? value : "auto";
}
