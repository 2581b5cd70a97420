// The records every caller hands to the roads and gets back; the host's records they are
// converted to and from are the host contract's own.
import type { GrpcResponse, HttpHeader } from "../../host/records";

export type {
  GrpcRequest,
  GrpcResponse,
  HttpRequest,
  HttpResponse,
  HttpStreamChunk,
  ReflectionRequest,
  ReflectionResponse,
} from "../../host/records";

/** One header of any road: the host's header record. */
export type Header = HttpHeader;

export interface SendInput {
  method: string;
  url: string;
  headers: Header[];
  body: Uint8Array;
  timeoutMs: number;
  disableRedirects: boolean;
  skipTlsVerification: boolean;
}

export interface Timings {
  blockedMs: number;
  dnsMs: number;
  connectMs: number;
  tlsMs: number;
  sendMs: number;
  waitMs: number;
  downloadMs: number;
  totalMs: number;
  connectionReused: boolean;
  protocol: string;
  redirects: number;
  coarse?: true;
  setupCombined?: true;
}

export interface SseEvent {
  event: string;
  data: string;
  id: string;
  retry?: number;
  atMs: number;
}

export type SentVia = "local" | "server" | "extension" | "desktop";

export interface SendResult {
  body: Uint8Array;
  durationMs: number;
  headers: Header[];
  status: string;
  statusCode: number;
  truncated: boolean;
  sentVia: SentVia;
  timings?: Timings;
  sseEvents?: SseEvent[];
  streamStopped?: boolean;
  droppedHeaders?: unknown[];
}

export interface StreamOptions {
  signal?: AbortSignal;
  onEvents?: (events: SseEvent[]) => void;
}

export type Sender = (input: SendInput, stream?: StreamOptions) => Promise<SendResult>;
export type Senders = Record<SentVia, Sender>;

/** A gRPC call's answer on any road: the host's record with the product's error code added. */
export type GrpcResult = GrpcResponse & { errorCode: string };

export interface GrpcSchema {
  name: string;
  content: string;
}
