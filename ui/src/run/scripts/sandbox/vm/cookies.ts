// Cookies as scripts see them: records, the cookie list, the cookies of a response's Set-Cookie
// headers, and the jar handle over a copy of the run's jar whose writes are recorded for the page
// to replay. Runs inside the sandbox's engine.
import { parseCookieDate } from "../../../../requests/cookies/date";
import type { Cookie } from "../../../../requests/cookies/cookie";
import { CookieJar, type SetOptions } from "../../../../requests/cookies/jar";
import type { JarWrite } from "../protocol";

export interface CookieRecord {
  name: string;
  key: string;
  value: string;
  domain: string;
  path: string;
  expires?: string;
  secure: boolean;
  httpOnly: boolean;
  hostOnly: boolean;
}

export function cookieRecord(cookie: Cookie): CookieRecord {
  const record: CookieRecord = {
    name: cookie.name,
    key: cookie.name,
    value: cookie.value,
    domain: cookie.domain,
    path: cookie.path,
    secure: cookie.secure,
    httpOnly: cookie.httpOnly,
    hostOnly: cookie.hostOnly,
  };
  if (cookie.expires !== undefined) record.expires = new Date(cookie.expires).toISOString();
  return record;
}

export function cookieList(records: CookieRecord[]) {
  const one = (name: unknown) => records.find((c) => c.name === String(name));
  return {
    get: (name: unknown) => one(name)?.value,
    has: (name: unknown) => one(name) !== undefined,
    one: (name: unknown) => one(name),
    all: () => records.map((c) => ({ ...c })),
    count: () => records.length,
    toObject: () => Object.fromEntries(records.map((c) => [c.name, c.value])),
    toJSON: () => records.map((c) => ({ ...c })),
  };
}

/** The cookies of Set-Cookie values: name and value from the first part, then the attributes. */
export function responseCookies(setCookies: readonly string[]): CookieRecord[] {
  const out: CookieRecord[] = [];
  for (const header of setCookies) {
    const [first, ...attributes] = header.split(";");
    const eq = first.indexOf("=");
    if (eq < 0) continue;
    const record: CookieRecord = {
      name: first.slice(0, eq).trim(),
      key: first.slice(0, eq).trim(),
      value: first.slice(eq + 1).trim(),
      domain: "",
      path: "",
      secure: false,
      httpOnly: false,
      hostOnly: true,
    };
    for (const attribute of attributes) {
      const at = attribute.indexOf("=");
      const name = (at < 0 ? attribute : attribute.slice(0, at)).trim().toLowerCase();
      const value = at < 0 ? "" : attribute.slice(at + 1).trim();
      if (name === "domain" && value !== "") {
        record.domain = value.replace(/^\./, "").toLowerCase();
        record.hostOnly = false;
      } else if (name === "path") record.path = value;
      else if (name === "secure") record.secure = true;
      else if (name === "httponly") record.httpOnly = true;
      else if (name === "expires") {
        const when = parseCookieDate(value);
        if (when !== undefined) record.expires = new Date(when).toISOString();
      }
    }
    if (record.name !== "") out.push(record);
  }
  return out;
}

export const jarOffText = "Cookies are turned off for this run.";

type Callback = (error: Error | null, result?: unknown) => void;

/** The jar handle `jar()`: each call runs now against the copy; writes are recorded in order. */
export function jarHandle(jar: CookieJar | undefined, writes: JarWrite[], now: () => number) {
  function call(callback: unknown, work: (jar: CookieJar) => unknown): unknown {
    const cb = typeof callback === "function" ? (callback as Callback) : undefined;
    let result: unknown;
    try {
      if (!jar) throw new Error(jarOffText);
      result = work(jar);
    } catch (error) {
      if (!cb) throw error;
      cb(error instanceof Error ? error : new Error(String(error)));
      return undefined;
    }
    cb?.(null, result);
    return result;
  }
  return {
    set(url: unknown, nameOrCookie: unknown, valueOrCallback?: unknown, callback?: unknown) {
      const byObject = typeof nameOrCookie === "object" && nameOrCookie !== null;
      const cb = byObject ? valueOrCallback : callback;
      return call(cb, (jar) => {
        const fields = byObject ? (nameOrCookie as Record<string, unknown>) : { name: nameOrCookie, value: valueOrCallback };
        const name = String(fields.name ?? fields.key ?? "");
        const value = fields.value === undefined || fields.value === null ? "" : String(fields.value);
        const options: SetOptions = {};
        if (typeof fields.path === "string") options.path = fields.path;
        if (typeof fields.domain === "string") options.domain = fields.domain;
        if (fields.secure === true) options.secure = true;
        if (fields.httpOnly === true) options.httpOnly = true;
        const expires = typeof fields.expires === "number" ? fields.expires : typeof fields.expires === "string" ? Date.parse(fields.expires) : NaN;
        if (Number.isFinite(expires)) options.expires = expires;
        const at = now();
        if (!jar.set(String(url), name, value, options, at)) throw new Error(`The cookie "${name}" cannot be set for ${String(url)}.`);
        writes.push({ op: "set", url: String(url), name, value, options, now: at });
        // The jar keeps a new cookie last.
        const stored = [...jar.list()].reverse().find((c) => c.name === name);
        return stored ? cookieRecord(stored) : undefined;
      });
    },
    get(url: unknown, name: unknown, callback?: unknown) {
      return call(callback, (jar) => jar.get(String(url), String(name), now()) ?? null);
    },
    getAll(url: unknown, callback?: unknown) {
      return call(callback, (jar) => jar.cookiesFor(String(url), now()).map(cookieRecord));
    },
    unset(url: unknown, name: unknown, callback?: unknown) {
      return call(callback, (jar) => {
        jar.clear(String(url), String(name));
        writes.push({ op: "clear", url: String(url), name: String(name), now: now() });
        return undefined;
      });
    },
    clear(urlOrCallback?: unknown, callback?: unknown) {
      const url = typeof urlOrCallback === "function" || urlOrCallback === undefined ? undefined : String(urlOrCallback);
      return call(typeof urlOrCallback === "function" ? urlOrCallback : callback, (jar) => {
        jar.clear(url);
        writes.push({ op: "clear", url, now: now() });
        return undefined;
      });
    },
  };
}
