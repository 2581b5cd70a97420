// When a session is renewed: the delay before its expiry, the retry rule after a failed attempt,
// and one scheduler per gate that owns its timers.
import { Code, ConnectError } from "@connectrpc/connect";
import type { SessionRecord } from "../session";

export const retryAfterMs = 30_000;
const leastDelayMs = 5_000;
const mostLeadMs = 120_000;

/** Milliseconds until the renewal, or null when there is none (unreadable or past expiry). */
export function renewalDelay(expiresAt: string, now: number): number | null {
  const expiry = Date.parse(expiresAt);
  if (Number.isNaN(expiry)) return null;
  const remaining = expiry - now;
  if (remaining <= 0) return null;
  return Math.max(leastDelayMs, remaining - Math.min(mostLeadMs, remaining / 4));
}

/** After a failed attempt: retry in 30 s while more than that is left, else give up. */
export function retryDelay(expiresAt: string, now: number): number | null {
  const expiry = Date.parse(expiresAt);
  if (Number.isNaN(expiry) || expiry - now <= retryAfterMs) return null;
  return retryAfterMs;
}

export interface RefreshReply {
  accessToken: string;
  accessTokenExpiresAt: string;
  roles: string[];
  permissions: string[];
}

export interface RenewalDeps {
  refresh: () => Promise<RefreshReply>;
  current: () => SessionRecord | null;
  publish: (record: SessionRecord) => void;
  now?: () => number;
}

/**
 * Renews the current session once its delay passes. `schedule` is called whenever the session
 * changes; `stop` when the gate goes away. Only one timer is pending at a time.
 */
export function createRenewal(deps: RenewalDeps) {
  const now = deps.now ?? (() => Date.now());
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;

  function clear() {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  }

  function arm(delay: number) {
    clear();
    timer = setTimeout(() => {
      timer = undefined;
      void attempt();
    }, delay);
  }

  async function attempt() {
    const session = deps.current();
    if (stopped || !session) return;
    try {
      const reply = await deps.refresh();
      if (stopped) return;
      if (reply.accessToken === "") return;
      const latest = deps.current() ?? session;
      // publish() reaches schedule() through the store, which arms the next renewal.
      deps.publish({
        ...latest,
        accessToken: reply.accessToken,
        accessTokenExpiresAt: reply.accessTokenExpiresAt,
        roles: reply.roles,
        permissions: reply.permissions,
      });
    } catch (error) {
      if (stopped) return;
      const code = ConnectError.from(error).code;
      // The server refused the session: the next failing call (or the callback) ends it.
      if (code === Code.Unauthenticated || code === Code.PermissionDenied) return;
      const retry = retryDelay(session.accessTokenExpiresAt, now());
      if (retry !== null) arm(retry);
    }
  }

  return {
    schedule(session: SessionRecord | null) {
      clear();
      if (stopped || !session || session.supportViewerEmail) return;
      const delay = renewalDelay(session.accessTokenExpiresAt, now());
      if (delay !== null) arm(delay);
    },
    /** The page became visible: a renewal due within 5 s runs at once. */
    visible() {
      const session = deps.current();
      if (stopped || !session || session.supportViewerEmail || timer === undefined) return;
      const delay = renewalDelay(session.accessTokenExpiresAt, now());
      if (delay !== null && delay <= leastDelayMs) {
        clear();
        void attempt();
      }
    },
    stop() {
      stopped = true;
      clear();
    },
  };
}
