// A stand-in browser extension for unit tests under jsdom, whose postMessage gives no source or
// origin: it answers the page's calls by dispatching messages from the page's own window.
import { bridgeChannel } from "./extension";

export interface FakeExtension {
  calls: Array<Record<string, unknown>>;
  /** The message id of each call, in the same order. */
  ids: string[];
  /** Posts a to-page message as the extension would (source and origin may be overridden). */
  post(data: Record<string, unknown>, from?: { source?: Window | null; origin?: string }): void;
  remove(): void;
}

type Answer = (call: Record<string, unknown>) => { ok: true; result: unknown } | { ok: false; error?: unknown } | undefined;

export function installFakeExtension(answer: Answer): FakeExtension {
  const calls: FakeExtension["calls"] = [];
  const ids: string[] = [];
  const post: FakeExtension["post"] = (data, from = {}) => {
    const event = new MessageEvent("message", {
      data: { channel: bridgeChannel, direction: "to-page", ...data },
      origin: from.origin ?? window.location.origin,
      source: from.source === undefined ? window : from.source,
    });
    window.dispatchEvent(event);
  };
  const handler = (event: MessageEvent) => {
    const data = event.data as Record<string, unknown> | null;
    if (!data || data.channel !== bridgeChannel || data.direction !== "to-extension") return;
    const call = data.call as Record<string, unknown>;
    calls.push(call);
    ids.push(String(data.id));
    const reply = answer(call);
    if (reply) setTimeout(() => post({ id: data.id, ...reply }), 0);
  };
  window.addEventListener("message", handler);
  return { calls, ids, post, remove: () => window.removeEventListener("message", handler) };
}
