// What the panel shows while an event stream is open: the events so far in one growing list (never
// copied per batch, so long streams stay cheap) on an answer that has no status yet.
import type { SendInput, SseEvent } from "../../requests/roads/types";
import type { SentRequest, ShownResponse, TabResponse } from "./types";

/** Adds a batch to the list in place (no spread: a batch may be large). */
export function appendEvents(list: SseEvent[], more: readonly SseEvent[]): void {
  for (const event of more) list.push(event);
}

/** The tab while events arrive: still sending, with the shared list on a status-less answer. */
export function liveTab(tab: TabResponse, events: SseEvent[], sent: SentRequest, input: SendInput, now: number): TabResponse {
  const response: ShownResponse = {
    body: "",
    raw: new Uint8Array(),
    bodyBytes: 0,
    durationMs: 0,
    headers: [],
    status: "",
    statusCode: 0,
    sentRequest: sent,
    replay: input,
    sentAt: new Date(now).toISOString(),
    sseEvents: events,
    tests: [],
  };
  return { ...tab, streaming: true, response };
}
