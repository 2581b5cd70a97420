// Which page the root shows for an address: the shared-request page, the hand-off and
// authorisation pages, or the application frame. A pure function of path, query and host.
export type PageKind =
  | "share"
  | "desktop-handoff"
  | "drive-handoff"
  | "oauth-authorize"
  | "extension-authorize"
  | "frame";

const dummyOrigin = "https://handoff.invalid";

/** A hand-off target: "redirect" names this origin's "/auth/desktop-handoff" with a 32-hex state. */
export function hasHandOffTarget(query: string): boolean {
  const redirect = new URLSearchParams(query).get("redirect");
  if (redirect === null) return false;
  let url: URL;
  try {
    url = new URL(redirect, dummyOrigin);
  } catch {
    return false;
  }
  if (url.origin !== dummyOrigin || url.pathname !== "/auth/desktop-handoff") return false;
  return /^[0-9a-f]{32}$/.test(url.searchParams.get("state") ?? "");
}

function under(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}

export function rootChoice(path: string, query: string, desktop: boolean): PageKind {
  if (under(path, "/share")) return "share";
  if (!desktop && (path === "/auth/desktop-handoff" || (under(path, "/auth/oauth/callback") && hasHandOffTarget(query)))) {
    return "desktop-handoff";
  }
  if (path === "/import/google-drive") return "drive-handoff";
  if (!desktop && path === "/oauth/authorize") return "oauth-authorize";
  if (path === "/authorize-extension") return "extension-authorize";
  return "frame";
}
