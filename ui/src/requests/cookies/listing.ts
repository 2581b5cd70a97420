// The cookie view's listing: cookies grouped by domain, the groups by domain name, the cookies in
// a group by name, then path.
import type { Cookie } from "./cookie";
import type { CookieJar } from "./jar";

export interface CookieGroup {
  domain: string;
  cookies: Cookie[];
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function groupedCookies(jar: CookieJar): CookieGroup[] {
  const groups = new Map<string, Cookie[]>();
  for (const cookie of jar.list()) groups.set(cookie.domain, [...(groups.get(cookie.domain) ?? []), cookie]);
  return [...groups.entries()]
    .sort(([a], [b]) => byText(a, b))
    .map(([domain, cookies]) => ({ domain, cookies: cookies.sort((a, b) => byText(a.name, b.name) || byText(a.path, b.path)) }));
}
