// The records of a send as the response panel shows them: the answer with what was sent, the
// tests, the five response states and what each request tab keeps.
import type { ConsoleEntry } from "../issues";
import type { Header, SendInput, SentVia, SseEvent, Timings } from "../../requests/roads/types";

export type ResponseState = "idle" | "sending" | "success" | "client-error" | "server-error";

export interface SentRequest {
  method: string;
  url: string;
  /** The headers that really went out (the jar's Cookie included). */
  headers: Header[];
}

/** A script test, an assertion or the contract check, as the Tests tab lists it. */
export interface ShownTest {
  name: string;
  passed: boolean;
  detail?: string;
  expected?: string;
  actual?: string;
  inheritedFrom?: string;
  source: "script" | "assertion";
}

export interface ShownResponse {
  /** The body decoded as UTF-8 ("" for none). */
  body: string;
  /** The body's bytes as they came (binary views, downloads, examples). */
  raw: Uint8Array;
  bodyBytes: number;
  durationMs: number;
  headers: Header[];
  /** The status line text, e.g. "200 OK". */
  status: string;
  /** 0 when no answer came. */
  statusCode: number;
  sentRequest: SentRequest;
  /** What to send to repeat it. */
  replay?: SendInput;
  /** ISO time: when the answer came less its duration. */
  sentAt: string;
  sentVia?: SentVia;
  timings?: Timings;
  sseEvents?: SseEvent[];
  streamStopped?: boolean;
  tests: ShownTest[];
  truncated?: boolean;
  /** The console lines this send wrote (the Timeline's network log). */
  logs?: ConsoleEntry[];
}

export interface TabResponse {
  state: ResponseState;
  response?: ShownResponse;
  /** The answer before the running send, for "Previous: …". */
  previous?: ShownResponse;
  /** Events are arriving: the send is an open event stream. */
  streaming?: boolean;
}
