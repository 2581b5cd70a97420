// Redirects followed hop by hop through a cookie jar, as a browser would: every hop goes to the
// road with redirects disabled, its Set-Cookie values are stored, and the next hop gets the jar's
// cookies for its own URL. Pure apart from the sender it is given.
import type { Header, SendInput, SendResult, Sender, StreamOptions } from "../roads/types";
import type { CookieJar } from "./jar";
import { tooManyRedirectsText } from "./strings";

export const redirectLimit = 20;
const redirectStatuses = new Set([301, 302, 303, 307, 308]);

export interface FollowerHooks {
  /** The error after too many redirects (the run engine's carries its own code). */
  tooManyRedirects?: (count: number) => Error;
  now?: () => number;
}

export interface Followed {
  result: SendResult;
  /** The headers really sent on the first hop. */
  sentHeaders: Header[];
}

export type FollowingSender = (input: SendInput, stream?: StreamOptions) => Promise<Followed>;

const named = (name: string) => (h: Header) => h.name.toLowerCase() === name;
const notNamed = (...names: string[]) => (h: Header) => !names.includes(h.name.toLowerCase());

/** The hop's own Cookie headers first, then the jar's pairs whose names they lack, in one header. */
export function mergeCookies(headers: readonly Header[], jarPairs: ReadonlyArray<{ name: string; value: string }>): Header[] {
  const own = headers.filter(named("cookie")).map((h) => h.value).filter((v) => v.trim() !== "").join("; ");
  const ownNames = new Set(
    own
      .split(";")
      .map((pair) => pair.split("=")[0].trim())
      .filter((name) => name !== ""),
  );
  const merged = [own, ...jarPairs.filter((c) => !ownNames.has(c.name)).map((c) => `${c.name}=${c.value}`)]
    .filter((part) => part !== "")
    .join("; ");
  const rest = headers.filter(notNamed("cookie"));
  return merged === "" ? rest : [...rest, { name: "Cookie", value: merged }];
}

function nextHop(hop: SendInput, status: number, url: URL): SendInput {
  const method = hop.method.toUpperCase();
  let next = hop.method;
  if (status === 303 && method !== "HEAD") next = "GET";
  if ((status === 301 || status === 302) && method === "POST") next = "GET";
  let headers = hop.headers.filter(notNamed("cookie"));
  let body = hop.body;
  if (next.toUpperCase() !== method) {
    headers = headers.filter((h) => !h.name.toLowerCase().startsWith("content-"));
    body = new Uint8Array();
  }
  if (url.origin !== new URL(hop.url).origin) headers = headers.filter(notNamed("authorization", "proxy-authorization"));
  return { ...hop, method: next, url: url.href, headers, body };
}

export function redirectFollower(sender: Sender, jar: CookieJar, hooks: FollowerHooks = {}): FollowingSender {
  const now = hooks.now ?? Date.now;
  return async (input, stream) => {
    const following = !input.disableRedirects;
    // `hop` keeps the headers as the hop was asked for, before its Cookie header is rebuilt.
    let hop: SendInput = { ...input, disableRedirects: true };
    let total = 0;
    let sentHeaders: Header[] | undefined;
    for (let redirects = 0; ; redirects += 1) {
      const headers = mergeCookies(hop.headers, jar.cookiesFor(hop.url, now()));
      sentHeaders ??= headers;
      const result = await sender({ ...hop, headers }, stream);
      total += result.durationMs;
      jar.storeResponse(hop.url, result.headers.filter(named("set-cookie")).map((h) => h.value), now());
      const answered = { result: { ...result, durationMs: total }, sentHeaders };
      const location = result.headers.find(named("location"))?.value;
      if (!following || !redirectStatuses.has(result.statusCode) || location === undefined) return answered;
      if (redirects === redirectLimit) throw hooks.tooManyRedirects?.(redirectLimit) ?? new Error(tooManyRedirectsText(redirectLimit));
      let target: URL;
      try {
        target = new URL(location, hop.url);
      } catch {
        return answered;
      }
      hop = nextHop({ ...hop, headers }, result.statusCode, target);
    }
  };
}
