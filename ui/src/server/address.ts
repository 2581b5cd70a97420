// The server address: the check of a self-hosted address with its messages, and the base address
// of every server call (the stored self-hosted address in the desktop, else the cloud server).
import { isDesktopHost } from "../host/host";
import { readStored } from "./storage";
import { buildInputs } from "./build";

export const serverUrlKey = "quelvar.desktop.serverUrl";

export const addressTexts = {
  empty: "Enter the server address.",
  invalid: "That is not a valid address.",
  scheme: "Use an https:// address.",
  plainHttp: "Use https://. Plain http is only allowed for a server on this computer.",
  credentials: "Leave the user name and password out of the address.",
  queryOrFragment: "Leave ? and # parts out of the address.",
} as const;

export type AddressCheck = { ok: true; url: string } | { ok: false; message: string };

const hasScheme = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;
const thisComputer = new Set(["localhost", "127.0.0.1", "[::1]"]);

export function checkServerAddress(text: string): AddressCheck {
  const trimmed = text.trim();
  if (trimmed === "") return { ok: false, message: addressTexts.empty };
  const withScheme = hasScheme.test(trimmed) ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return { ok: false, message: addressTexts.invalid };
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return { ok: false, message: addressTexts.scheme };
  if (url.protocol === "http:" && !thisComputer.has(url.hostname)) {
    return { ok: false, message: addressTexts.plainHttp };
  }
  if (url.username !== "" || url.password !== "") return { ok: false, message: addressTexts.credentials };
  // An empty "?" or "#" leaves search and hash empty, so the text itself is looked at too.
  if (url.search !== "" || url.hash !== "" || /[?#]/.test(withScheme)) {
    return { ok: false, message: addressTexts.queryOrFragment };
  }
  return { ok: true, url: url.origin + url.pathname.replace(/\/+$/, "") };
}

export function withoutTrailingSlashes(address: string): string {
  return address.replace(/\/+$/, "");
}

/** The base address of server calls, as the page load decides it. */
export function serverBaseUrl(): string {
  if (isDesktopHost()) {
    const stored = readStored(serverUrlKey);
    if (stored !== null) {
      const check = checkServerAddress(stored);
      if (check.ok) return check.url;
    }
  }
  return withoutTrailingSlashes(buildInputs.cloudApiUrl);
}
