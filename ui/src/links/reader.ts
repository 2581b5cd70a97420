// The reader of "quelvar" links that sign-in did not take: a link becomes an in-app path when it
// names a workspace or a request, and the first such link of a hand-over is opened.
import { parse } from "../CollectionsWorkspace/routes";
import { navigate } from "../shell/routes";

const scheme = "quelvar:";
// Control characters and backslashes never belong in a path; browsers would also rewrite them.
function refused(path: string): boolean {
  for (const char of path) {
    const code = char.charCodeAt(0);
    if (code <= 0x1f || code === 0x7f || char === "\\") return true;
  }
  return false;
}

/** The in-app path a link opens (query kept, fragment dropped), or null when it opens none. */
export function linkToPath(link: string): string | null {
  if (link.slice(0, scheme.length).toLowerCase() !== scheme) return null;
  const path = `/${link.slice(scheme.length).replace(/^\/+/, "")}`;
  if (refused(path)) return null;
  const route = parse(path);
  if (route.kind !== "workspace" && route.kind !== "request-redirect") return null;
  return path.split("#", 1)[0];
}

/** Opens the first link that names a path, as a new history entry; the others are ignored. */
export function followLinks(links: readonly string[]): void {
  for (const link of links) {
    const path = linkToPath(link);
    if (path !== null) {
      navigate(path);
      return;
    }
  }
}
