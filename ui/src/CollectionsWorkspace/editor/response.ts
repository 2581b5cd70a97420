// The last response of a request tab, as the Tests tab reads it: one small store that Send writes
// and the live checks read, and the facts an assertion is judged on.
import { create } from "zustand";
import type { Header } from "../../requests/roads/types";
import type { ResponseFacts } from "../../run/assertions";

export interface LastResponse {
  statusCode: number;
  headers: readonly Header[];
  /** The body as received, or its text when only the text is kept. */
  body: Uint8Array | string;
  durationMs: number;
}

const useResponses = create<{ byRequest: Record<string, LastResponse> }>(() => ({ byRequest: {} }));

/** Records the answer of a send of the request `requestId` (null forgets it). */
export function setLastResponse(requestId: string, response: LastResponse | null): void {
  const byRequest = { ...useResponses.getState().byRequest };
  if (response === null) delete byRequest[requestId];
  else byRequest[requestId] = response;
  useResponses.setState({ byRequest });
}

export function useLastResponse(requestId: string): LastResponse | null {
  return useResponses((s) => s.byRequest[requestId] ?? null);
}

/** The facts checks are judged on; the size is the body's byte length, or the UTF-8 length of its text. */
export function responseFacts(response: LastResponse): ResponseFacts {
  const bytes = typeof response.body === "string" ? new TextEncoder().encode(response.body) : response.body;
  const body = typeof response.body === "string" ? response.body : new TextDecoder().decode(response.body);
  return { statusCode: response.statusCode, headers: response.headers, body, durationMs: response.durationMs, sizeBytes: bytes.length };
}
