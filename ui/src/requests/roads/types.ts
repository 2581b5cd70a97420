// The records every caller hands to the roads and gets back, and the host's wire records they
// are converted to and from.
import type { ReflectionMethod } from "../model/settings";

export interface Header {
  name: string;
  value: string;
}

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

/** The host's HTTP request: always all seven keys. */
export interface HttpRequestWire {
  method: string;
  url: string;
  headers: Header[];
  bodyBase64: string;
  timeoutMs: number;
  disableRedirects: boolean;
  skipTlsVerification: boolean;
}

export interface HttpResponseWire {
  statusCode: number;
  status: string;
  headers: Header[];
  bodyBase64: string;
  durationMs: number;
  truncated: boolean;
  timings?: unknown;
  streamStopped?: boolean;
}

export interface HttpStreamChunk {
  bodyBase64: string;
  atMs: number;
}

export interface GrpcRequest {
  target: string;
  serviceName: string;
  methodName: string;
  metadata: Header[];
  bodyJson: string;
  timeoutMs: number;
  plaintext: boolean;
  skipTlsVerification: boolean;
  useReflection: boolean;
  serviceDefinition: string;
  tlsServerName: string;
  emitDefaultValues: boolean;
  maxResponseMessageMb: number;
}

export interface GrpcResponse {
  statusCode: number;
  status: string;
  metadata: Header[];
  trailers: Header[];
  messageJson: string;
  durationMs: number;
  errorMessage: string;
  methodType: string;
  errorGrpcStatus: string;
  errorCode: string;
}

export interface ReflectionRequest {
  target: string;
  timeoutMs: number;
  plaintext: boolean;
  skipTlsVerification: boolean;
  tlsServerName: string;
}

export interface ReflectionResponse {
  schemaName: string;
  serviceNames: string[];
  methods: ReflectionMethod[];
}

export interface GrpcSchema {
  name: string;
  content: string;
}
