// A response as a HAR 1.2 log of one entry, for opening in other tools: the request as it was
// sent, the answer, its timings, and credential headers replaced so the file can be shared.
import { reasonPhrase } from "../../requests/roads/reason";
import type { Header, SendInput, Timings } from "../../requests/roads/types";
import { harTimings, type HarTimings } from "../../requests/timings/har";
import { downloadBlob, type Downloaded } from "../../shell/download";
import { bytesToBase64 } from "../../requests/roads/base64";
import { headerValue, isBinary } from "./body";

/** What the export reads of a shown response. */
export interface HarSource {
  body: string;
  /** The bytes as they came; a binary body goes into the file as Base64, not as broken text. */
  raw?: Uint8Array;
  bodyBytes: number;
  durationMs: number;
  headers: Header[];
  status: string;
  statusCode: number;
  sentRequest: { method: string; url: string; headers: Header[] };
  replay?: Pick<SendInput, "body">;
  sentAt: string;
  timings?: Timings;
}

export interface HarNameValue {
  name: string;
  value: string;
}

export interface HarEntry {
  startedDateTime: string;
  time: number;
  request: {
    method: string;
    url: string;
    httpVersion: string;
    cookies: HarNameValue[];
    headers: HarNameValue[];
    queryString: HarNameValue[];
    headersSize: number;
    bodySize: number;
  };
  response: {
    status: number;
    statusText: string;
    httpVersion: string;
    cookies: HarNameValue[];
    headers: HarNameValue[];
    content: { size: number; mimeType: string; text: string; encoding?: "base64" };
    redirectURL: string;
    headersSize: number;
    bodySize: number;
  };
  cache: Record<string, never>;
  timings: HarTimings;
}

export interface Har {
  log: { version: "1.2"; creator: { name: string; version: string }; entries: HarEntry[] };
}

export const harMask = "••••••";

// Held back whatever their value, so an exported file never carries a credential.
const maskedHeaders = new Set(["authorization", "proxy-authorization", "cookie", "set-cookie", "x-api-key", "api-key", "x-auth-token"]);

function harHeaders(headers: readonly Header[]): HarNameValue[] {
  return headers.map(({ name, value }) => ({ name, value: maskedHeaders.has(name.trim().toLowerCase()) ? harMask : value }));
}

function queryOf(url: string): HarNameValue[] {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return [];
  }
  return [...parsed.searchParams].map(([name, value]) => ({ name, value }));
}

/** The timings' protocol as HAR writes versions: "http/1.1" and "h2" read "HTTP/1.1" and "HTTP/2". */
export function harHttpVersion(protocol: string | undefined): string {
  const text = (protocol ?? "").trim();
  if (text === "") return "HTTP/1.1";
  const short = /^h([23])$/i.exec(text);
  if (short) return `HTTP/${short[1]}`;
  return /^http\//i.test(text) ? text.toUpperCase() : text;
}

function contentOf(source: HarSource): HarEntry["response"]["content"] {
  const mimeType = headerValue(source.headers, "content-type");
  if (source.raw && isBinary(mimeType, source.raw)) return { size: source.bodyBytes, mimeType, text: bytesToBase64(source.raw), encoding: "base64" };
  return { size: source.bodyBytes, mimeType, text: source.body };
}

export function buildHar(source: HarSource): Har {
  const httpVersion = harHttpVersion(source.timings?.protocol);
  return {
    log: {
      version: "1.2",
      creator: { name: "Quelvar", version: "1" },
      entries: [
        {
          startedDateTime: source.sentAt,
          time: source.timings?.totalMs ?? source.durationMs,
          request: {
            method: source.sentRequest.method,
            url: source.sentRequest.url,
            httpVersion,
            cookies: [],
            headers: harHeaders(source.sentRequest.headers),
            queryString: queryOf(source.sentRequest.url),
            headersSize: -1,
            bodySize: source.replay ? source.replay.body.length : -1,
          },
          response: {
            status: source.statusCode,
            statusText: reasonPhrase(source.status),
            httpVersion,
            cookies: [],
            headers: harHeaders(source.headers),
            content: contentOf(source),
            redirectURL: headerValue(source.headers, "location"),
            headersSize: -1,
            bodySize: source.bodyBytes,
          },
          cache: {},
          timings: harTimings(source),
        },
      ],
    },
  };
}

/** "response-{sent time}.har": one file per answer, in the order they were sent. */
export function harFileName(sentAt: string): string {
  const digits = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})/.exec(sentAt);
  return digits ? `response-${digits.slice(1, 4).join("")}-${digits.slice(4, 7).join("")}.har` : "response.har";
}

export function downloadHar(source: HarSource): Promise<Downloaded> {
  const blob = new Blob([JSON.stringify(buildHar(source), null, 2)], { type: "application/json" });
  return downloadBlob(blob, harFileName(source.sentAt));
}
