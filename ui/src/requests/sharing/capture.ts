// One sent request as the command-line agent keeps it: the request, the answer, and their bodies
// as text when their content type is textual (the first 256 KiB, cut to 64 Ki characters).
import { reasonPhrase } from "../roads/reason";
import { contentTypeOf } from "../roads/sse";
import type { Header, SendInput, SendResult } from "../roads/types";
import type { ShareSettings } from "./settings";

export interface Capture {
  kind: "sent";
  capturedAt: number;
  method: string;
  url: string;
  requestHeaders: Header[];
  requestBody: string;
  status: number;
  statusText: string;
  responseHeaders: Header[];
  responseBody: string;
  responseTruncated: boolean;
  mimeType: string;
  durationMs: number;
  secretsIncluded: boolean;
  redacted?: string[];
}

export const bodyReadBytes = 262_144;
export const bodyTextLength = 65_536;
const textualTypes = ["json", "xml", "text", "javascript", "graphql", "x-www-form-urlencoded", "event-stream"];

/** A body as text: "" for no bytes or a content type that is not textual; an absent type counts as text. */
export function bodyText(body: Uint8Array, contentType: string): string {
  if (body.length === 0) return "";
  const type = contentType.toLowerCase();
  if (type !== "" && !textualTypes.some((word) => type.includes(word))) return "";
  const text = new TextDecoder("utf-8").decode(body.subarray(0, bodyReadBytes));
  if (text.length <= bodyTextLength) return text;
  // Never half of a surrogate pair at the cut.
  const last = text.charCodeAt(bodyTextLength - 1);
  const cut = last >= 0xd800 && last <= 0xdbff ? bodyTextLength - 1 : bodyTextLength;
  return text.slice(0, cut);
}

const copyHeaders = (headers: Header[]) => headers.map(({ name, value }) => ({ name, value }));

export function buildCapture(input: SendInput, result: SendResult, settings: ShareSettings, now: number): Capture {
  const requestType = contentTypeOf(input.headers) ?? "";
  const responseType = contentTypeOf(result.headers) ?? "";
  // Written key by key: the agent and its readers see the keys in this order.
  return {
    kind: "sent",
    capturedAt: now,
    method: input.method.toUpperCase(),
    url: input.url,
    requestHeaders: copyHeaders(input.headers),
    requestBody: bodyText(input.body, requestType),
    status: result.statusCode,
    statusText: reasonPhrase(result.status),
    responseHeaders: copyHeaders(result.headers),
    responseBody: bodyText(result.body, responseType),
    responseTruncated: result.truncated || result.body.length > bodyTextLength,
    mimeType: responseType.split(";")[0].trim(),
    durationMs: result.durationMs,
    secretsIncluded: settings.includeSecrets,
  };
}
