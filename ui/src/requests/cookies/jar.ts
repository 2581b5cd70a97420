// A cookie jar: cookies in the order they were stored, at most 180 per domain and 3,000 in all,
// with listeners told once per change. What a browser does with Set-Cookie and Cookie, plus the
// operations the scripts' cookie interface and the cookie view use. Pure: no page globals.
import { domainMatches, parseSetCookie, requestPlace, type Cookie, type RequestPlace } from "./cookie";

export const perDomainLimit = 180;
export const jarLimit = 3000;

export interface SetOptions {
  domain?: string;
  path?: string;
  secure?: boolean;
  httpOnly?: boolean;
  /** Milliseconds since the Unix epoch. */
  expires?: number;
}

export interface SerialisedJar {
  version: 1;
  cookies: Cookie[];
}

const sameSlot = (a: Cookie, b: Cookie) => a.name === b.name && a.domain === b.domain && a.path === b.path;

function pathMatches(requestPath: string, cookiePath: string): boolean {
  if (requestPath === cookiePath) return true;
  if (!requestPath.startsWith(cookiePath)) return false;
  return cookiePath.endsWith("/") || requestPath[cookiePath.length] === "/";
}

const expired = (cookie: Cookie, now: number) => cookie.expires !== undefined && cookie.expires <= now;

export class CookieJar {
  private cookies: Cookie[] = [];
  private readonly listeners = new Set<() => void>();

  /** A jar holding a serialised jar's cookies as they were (the script sandbox works on such a copy). */
  static restore(state: SerialisedJar): CookieJar {
    const jar = new CookieJar();
    jar.cookies = (state.cookies ?? []).map((c) => ({ ...c }));
    return jar;
  }

  /** Calls `listener` after every change; gives the unsubscribe function. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    for (const listener of [...this.listeners]) listener();
  }

  /** Stores one parsed cookie by the storing rule; true when the jar changed. */
  private put(cookie: Cookie): boolean {
    let changed = false;
    const old = this.cookies.findIndex((c) => sameSlot(c, cookie));
    if (old >= 0) {
      cookie = { ...cookie, creation: this.cookies[old].creation };
      this.cookies.splice(old, 1);
      changed = true;
    }
    // A server deletes a cookie by sending one that has already expired.
    if (cookie.expires !== undefined && cookie.expires <= cookie.lastAccessed) return changed;
    this.cookies.push(cookie);
    if (this.cookies.filter((c) => c.domain === cookie.domain).length > perDomainLimit) {
      this.cookies.splice(this.cookies.findIndex((c) => c.domain === cookie.domain), 1);
    }
    if (this.cookies.length > jarLimit) this.cookies.shift();
    return true;
  }

  /** Stores a response's Set-Cookie values for its URL; listeners hear once when anything changed. */
  storeResponse(url: string, setCookies: readonly string[], now: number): boolean {
    const place = requestPlace(url);
    if (!place) return false;
    let changed = false;
    for (const header of setCookies) {
      const cookie = parseSetCookie(header, place, now);
      if (cookie && this.put(cookie)) changed = true;
    }
    if (changed) this.changed();
    return changed;
  }

  private dropExpired(now: number): boolean {
    const before = this.cookies.length;
    this.cookies = this.cookies.filter((c) => !expired(c, now));
    return this.cookies.length !== before;
  }

  private matching(place: RequestPlace, cookie: Cookie): boolean {
    const domainOk = cookie.hostOnly ? place.host === cookie.domain : domainMatches(place.host, cookie.domain);
    return domainOk && pathMatches(place.path, cookie.path) && (!cookie.secure || place.secureChannel);
  }

  /** The cookies to send to `url`: longer paths first, then earlier creation; each one's last
   *  access becomes `now`. Expired cookies are removed first. */
  cookiesFor(url: string, now: number): Cookie[] {
    const place = requestPlace(url);
    const removed = this.dropExpired(now);
    const chosen = place ? this.cookies.filter((c) => this.matching(place, c)) : [];
    chosen.sort((a, b) => b.path.length - a.path.length || a.creation - b.creation);
    for (const cookie of chosen) cookie.lastAccessed = now;
    if (removed) this.changed();
    return chosen.map((c) => ({ ...c }));
  }

  /** The Cookie header's value for `url` ("" when no cookie goes). */
  headerFor(url: string, now: number): string {
    return this.cookiesFor(url, now)
      .map((c) => `${c.name}=${c.value}`)
      .join("; ");
  }

  /** Sets a cookie as a server at `url` would; false when the rules refuse it. */
  set(url: string, name: string, value: string, options: SetOptions, now: number): boolean {
    const parts = [`${name}=${value}`];
    if (options.domain) parts.push(`Domain=${options.domain}`);
    if (options.path) parts.push(`Path=${options.path}`);
    if (options.secure) parts.push("Secure");
    if (options.httpOnly) parts.push("HttpOnly");
    const place = requestPlace(url);
    const cookie = place && parseSetCookie(parts.join("; "), place, now);
    if (!cookie) return false;
    if (options.expires !== undefined) cookie.expires = options.expires;
    const changed = this.put(cookie);
    if (changed) this.changed();
    return changed || this.cookies.some((c) => sameSlot(c, cookie));
  }

  /** The value of the first cookie named `name` that `url` would get. */
  get(url: string, name: string, now: number): string | undefined {
    return this.cookiesFor(url, now).find((c) => c.name === name)?.value;
  }

  /** Removes the cookies `url` would get (all, without a URL), only those named `name` when
   *  given; gives how many went. */
  clear(url?: string, name?: string): number {
    const place = url === undefined ? undefined : requestPlace(url);
    if (url !== undefined && !place) return 0;
    const goes = (c: Cookie) =>
      (name === undefined || c.name === name) &&
      (place === undefined || ((c.hostOnly ? place.host === c.domain : domainMatches(place.host, c.domain)) && pathMatches(place.path, c.path)));
    return this.removeWhere(goes);
  }

  /** Copies of the stored cookies, only those of `domain` when given. */
  list(domain?: string): Cookie[] {
    const wanted = domain?.toLowerCase();
    return this.cookies.filter((c) => wanted === undefined || c.domain === wanted).map((c) => ({ ...c }));
  }

  remove(name: string, domain: string, path: string): boolean {
    return this.removeWhere((c) => c.name === name && c.domain === domain.toLowerCase() && c.path === path) > 0;
  }

  /** Removes the cookies of `domain` and of its subdomains; gives how many went. */
  clearDomain(domain: string): number {
    const d = domain.toLowerCase().replace(/^\./, "");
    return this.removeWhere((c) => c.domain === d || c.domain.endsWith(`.${d}`));
  }

  private removeWhere(goes: (c: Cookie) => boolean): number {
    const before = this.cookies.length;
    this.cookies = this.cookies.filter((c) => !goes(c));
    const removed = before - this.cookies.length;
    if (removed > 0) this.changed();
    return removed;
  }

  /** The jar for export; with `persistentOnly` only the cookies that have an expiry. */
  serialise(persistentOnly = false): SerialisedJar {
    return { version: 1, cookies: this.cookies.filter((c) => !persistentOnly || c.expires !== undefined).map((c) => ({ ...c })) };
  }
}
