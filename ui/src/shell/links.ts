// Links that leave the app: the system's handler through the host's opener, else a new browsing
// context; and the web-app address of an in-app path, so copied links always open in a browser.
import { invoke, isDesktopHost } from "../host/host";
import { buildInputs } from "../server/build";

export async function openExternal(url: string): Promise<void> {
  try {
    await invoke("plugin:opener|open_url", { url });
  } catch {
    window.open(url, "_blank", "noopener,noreferrer");
  }
}

export function webAppUrl(path: string): string {
  const origin = isDesktopHost() ? buildInputs.webAppOrigin.replace(/\/+$/, "") : window.location.origin;
  return `${origin}${path.startsWith("/") ? path : `/${path}`}`;
}
