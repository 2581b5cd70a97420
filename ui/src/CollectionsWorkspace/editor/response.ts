// The last response of a request tab as the Tests tab reads it (the answer Send keeps with the
// tab), and the facts an assertion is judged on.
import { useMemo } from "react";
import type { Header } from "../../requests/roads/types";
import type { ResponseFacts } from "../../run/assertions";
import type { ShownResponse } from "../send/types";
import { useCollectionsStore } from "../store";

export interface LastResponse {
  statusCode: number;
  headers: readonly Header[];
  /** The body as received, or its text when only the text is kept. */
  body: Uint8Array | string;
  durationMs: number;
}

export function lastResponseOf(shown: ShownResponse): LastResponse {
  const body = shown.raw.length > 0 || shown.body === "" ? shown.raw : shown.body;
  return { statusCode: shown.statusCode, headers: shown.headers, body, durationMs: shown.durationMs };
}

/** The answer of the tab's last send (kept while a new one runs), or null before any. */
export function useLastResponse(requestId: string): LastResponse | null {
  const shown = useCollectionsStore((s) => s.responses[requestId]?.response ?? s.responses[requestId]?.previous);
  return useMemo(() => (shown ? lastResponseOf(shown) : null), [shown]);
}

/** The facts checks are judged on; the size is the body's byte length, or the UTF-8 length of its text. */
export function responseFacts(response: LastResponse): ResponseFacts {
  const bytes = typeof response.body === "string" ? new TextEncoder().encode(response.body) : response.body;
  const body = typeof response.body === "string" ? response.body : new TextDecoder().decode(response.body);
  return { statusCode: response.statusCode, headers: response.headers, body, durationMs: response.durationMs, sizeBytes: bytes.length };
}
