// The shell services' operations the interface calls, typed: the running version, the updater's
// check and install with its download events, restart, the current and handed-over quelvar links,
// opening an address with the system, and the OAuth 2 browser sign-in. Thin calls over the host
// contract; no UI logic here.
import { callHost, createChannel, onHostEvent, type HostEventName } from "./commands";
import { isDesktopHost } from "./host";
import type { DownloadEvent, UpdateOffer } from "./records";

export type { DownloadEvent, UpdateOffer } from "./records";

export const newLinkEvent = "deep-link://new-url" satisfies HostEventName;

export function appVersion(): Promise<string> {
  return callHost("plugin:app|version");
}

/** How the program was installed ("snap", "flatpak", …), or null when it updates itself. */
export function installSource(): Promise<string | null> {
  return callHost("install_source");
}

/** The offered update, or null when the program is up to date. Rejects with the host's text. */
export function checkForUpdate(): Promise<UpdateOffer | null> {
  return callHost("plugin:updater|check");
}

/**
 * Downloads, verifies and installs the offered update; `onEvent` gets its download events.
 * Resolves once the new executable is in place (restart then runs it); rejects with the host's
 * text, which contains "signature" when the package's signature does not verify.
 */
export async function downloadAndInstall(handle: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = createChannel<DownloadEvent>(onEvent);
  await callHost("plugin:updater|download_and_install", { handle, onEvent: channel });
}

/** Starts the program again (the installed file, if an update was installed); this page ends. */
export async function restart(): Promise<void> {
  await callHost("plugin:process|restart");
}

/** The quelvar link the program was started with or last handed, as a list of one; or null. */
export function currentLinks(): Promise<string[] | null> {
  return callHost("plugin:deep-link|get_current");
}

/** Calls `handler` with the links of each later launch; resolves to the unsubscribe function. */
export function onNewLinks(handler: (links: string[]) => void): Promise<() => Promise<void>> {
  return onHostEvent(newLinkEvent, handler);
}

/** Opens an http, https, mailto or tel address with the system's handler. */
export async function openUrl(url: string): Promise<void> {
  await callHost("plugin:opener|open_url", { url });
}

/**
 * Opens an outside address: the system's handler through the opener in the desktop, else (in a
 * browser, or when the opener refuses) a new browsing context without opener or referrer.
 */
export async function openExternal(url: string): Promise<void> {
  try {
    if (!isDesktopHost()) throw new Error("no host");
    await openUrl(url);
  } catch {
    window.open(url, "_blank", "noopener,noreferrer");
  }
}

/**
 * The OAuth 2 sign-in through the system browser: the host listens on the callback's loopback
 * port, opens the authorization address and resolves with the callback's query parameters.
 * Rejects with the host's own sentence (for example "No sign-in arrived within 5 minutes.").
 */
export function oauth2Authorize(authorizationUrl: string, callbackUrl: string): Promise<Record<string, string>> {
  return callHost("oauth2_authorize", { authorizationUrl, callbackUrl });
}

/** The authorize operation of the token flow: only inside the desktop host. */
export function hostAuthorize(): typeof oauth2Authorize | undefined {
  return isDesktopHost() ? oauth2Authorize : undefined;
}
