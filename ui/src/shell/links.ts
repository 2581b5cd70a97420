// Links that leave the app: the system's handler through the host's opener, else a new browsing
// context; and the web-app address of an in-app path, so copied links always open in a browser.
import { isDesktopHost } from "../host/host";
import { buildInputs } from "../server/build";

export { openExternal } from "../host/services";

export function webAppUrl(path: string): string {
  const origin = isDesktopHost() ? buildInputs.webAppOrigin.replace(/\/+$/, "") : window.location.origin;
  return `${origin}${path.startsWith("/") ? path : `/${path}`}`;
}
