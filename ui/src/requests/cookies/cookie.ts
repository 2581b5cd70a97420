// One stored cookie and the reading of one Set-Cookie value against the request's URL: the
// default path, the Domain rules with the IP-literal test, Secure over http to loopback, the
// "__Secure-" and "__Host-" prefixes, Max-Age over the first Expires. Pure: no page globals.
import { parseCookieDate } from "./date";

export interface Cookie {
  name: string;
  value: string;
  /** Lower case, no leading dot, IPv6 brackets removed. */
  domain: string;
  hostOnly: boolean;
  path: string;
  secure: boolean;
  httpOnly: boolean;
  sameSite?: string;
  /** Absent for a cookie that ends with the page. */
  expires?: number;
  creation: number;
  lastAccessed: number;
}

export interface RequestPlace {
  host: string;
  path: string;
  /** https, or http to a loopback host. */
  secureChannel: boolean;
}

const loopbackNames = new Set(["localhost", "127.0.0.1", "::1"]);

export function isLoopbackHost(host: string): boolean {
  return loopbackNames.has(host) || host.endsWith(".localhost");
}

/** Four dotted decimals, or anything with a colon (IPv6). */
export function isIpLiteral(host: string): boolean {
  return /^\d+\.\d+\.\d+\.\d+$/.test(host) || host.includes(":");
}

/**
 * The host, path and channel of an absolute URL as the jar reads them; undefined when it is not
 * one. Read by hand, not with URL, which the script sandbox does not have.
 */
export function requestPlace(url: string): RequestPlace | undefined {
  const parts = /^([a-zA-Z][a-zA-Z0-9+.-]*):\/\/([^/?#]*)([^?#]*)/.exec(url.trim());
  if (!parts) return undefined;
  const authority = parts[2].slice(parts[2].lastIndexOf("@") + 1);
  const bracketed = /^\[([^\]]*)\]/.exec(authority);
  const host = (bracketed ? bracketed[1] : authority.split(":")[0]).toLowerCase();
  if (host === "") return undefined;
  const scheme = parts[1].toLowerCase();
  return { host, path: parts[3] === "" ? "/" : parts[3], secureChannel: scheme === "https" || isLoopbackHost(host) };
}

/** The URL's path up to its last "/", or "/" when there is no earlier one. */
export function defaultPath(path: string): string {
  if (!path.startsWith("/")) return "/";
  const last = path.lastIndexOf("/");
  return last <= 0 ? "/" : path.slice(0, last);
}

/** The host is the domain, or below it and no IP literal. */
export function domainMatches(host: string, domain: string): boolean {
  return host === domain || (host.endsWith(`.${domain}`) && !isIpLiteral(host));
}

function unquoted(value: string): string {
  return value.length >= 2 && value.startsWith('"') && value.endsWith('"') ? value.slice(1, -1) : value;
}

/** The cookie a Set-Cookie value sets for `place`, or undefined when it is to be ignored. */
export function parseSetCookie(header: string, place: RequestPlace, now: number): Cookie | undefined {
  const [first, ...attributes] = header.split(";");
  const equals = first.indexOf("=");
  const name = (equals < 0 ? "" : first.slice(0, equals)).trim();
  const value = (equals < 0 ? first : first.slice(equals + 1)).trim();
  if (name === "" && value === "") return undefined;

  const cookie: Cookie = {
    name,
    value: unquoted(value),
    domain: place.host,
    hostOnly: true,
    path: defaultPath(place.path),
    secure: false,
    httpOnly: false,
    creation: now,
    lastAccessed: now,
  };
  let maxAge: number | undefined;
  let expiresSeen = false;
  let expires: number | undefined;
  for (const attribute of attributes) {
    const at = attribute.indexOf("=");
    const key = (at < 0 ? attribute : attribute.slice(0, at)).trim().toLowerCase();
    const text = (at < 0 ? "" : attribute.slice(at + 1)).trim();
    switch (key) {
      case "domain": {
        if (text === "") break;
        const domain = text.replace(/^\./, "").toLowerCase().replace(/^\[|\]$/g, "");
        if (!domainMatches(place.host, domain)) return undefined;
        if (!domain.includes(".") && domain !== place.host) return undefined;
        cookie.domain = domain;
        cookie.hostOnly = false;
        break;
      }
      case "path":
        cookie.path = text.startsWith("/") ? text : defaultPath(place.path);
        break;
      case "secure":
        cookie.secure = true;
        break;
      case "httponly":
        cookie.httpOnly = true;
        break;
      case "samesite":
        cookie.sameSite = text;
        break;
      case "max-age":
        if (/^-?\d+$/.test(text)) maxAge = Number(text);
        break;
      case "expires":
        if (!expiresSeen) {
          expiresSeen = true;
          expires = parseCookieDate(text);
        }
        break;
      default:
        break;
    }
  }
  if (maxAge !== undefined) cookie.expires = maxAge <= 0 ? 0 : now + maxAge * 1000;
  else if (expires !== undefined) cookie.expires = expires;

  if (cookie.secure && !place.secureChannel) return undefined;
  if (name.startsWith("__Secure-") && !cookie.secure) return undefined;
  if (name.startsWith("__Host-") && (!cookie.secure || !cookie.hostOnly || cookie.path !== "/")) return undefined;
  return cookie;
}
