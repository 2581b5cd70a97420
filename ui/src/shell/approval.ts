// The desktop's list of sites waiting for approval, kept beside the agent's own: requests merged
// by origin (a site that asks again replaces its older request), and the site as the dialog names it.
import type { PendingPairing } from "../host/agent";

/** `incoming` merged into `list`: an entry of the same origin is replaced in place, others appended. */
export function mergePending(list: PendingPairing[], incoming: PendingPairing[]): PendingPairing[] {
  const merged = [...list];
  for (const request of incoming) {
    const at = merged.findIndex((entry) => entry.origin === request.origin);
    if (at >= 0) merged[at] = request;
    else merged.push(request);
  }
  return merged;
}

/** After a change: only the entries the agent still waits for, then its list merged in. */
export function stillPending(list: PendingPairing[], pending: PendingPairing[]): PendingPairing[] {
  const ids = new Set(pending.map((entry) => entry.id));
  return mergePending(
    list.filter((entry) => ids.has(entry.id)),
    pending,
  );
}

/** The host name of an "https:" origin without a port of its own; any other origin as written. */
export function siteLabel(origin: string): string {
  // The port as written: the URL parser drops ":443".
  const explicitPort = /^https:\/\/(?:\[[^\]]*\]|[^/:[]*):/i.test(origin);
  try {
    const url = new URL(origin);
    if (url.protocol === "https:" && !explicitPort) return url.hostname;
  } catch {
    // Not a URL: shown as it came.
  }
  return origin;
}
