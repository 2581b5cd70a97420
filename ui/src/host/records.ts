// The records that cross between the interface and the desktop host, as JSON with camelCase keys:
// HTTP and gRPC calls, the web agent's status, linked-folder files and the local model's chat.

export interface HttpHeader {
  name: string;
  value: string;
}

/** One HTTP request for the host to run; the interface always sends all seven keys. */
export interface HttpRequest {
  method: string;
  url: string;
  headers: HttpHeader[];
  /** Standard Base64 of the body bytes. */
  bodyBase64: string;
  /** Whole-call limit in ms; 0 means 30,000. */
  timeoutMs: number;
  disableRedirects: boolean;
  skipTlsVerification: boolean;
}

export interface HttpTimings {
  waitMs: number;
  downloadMs: number;
  totalMs: number;
  protocol: string;
  coarse: boolean;
}

export interface HttpResponse {
  statusCode: number;
  /** The code and its reason phrase, or the code alone. */
  status: string;
  headers: HttpHeader[];
  /** At most the first 20 MiB of the body. */
  bodyBase64: string;
  durationMs: number;
  truncated: boolean;
  timings: HttpTimings;
  /** Only for a streamed call whose answer is an event stream: whether it was stopped. */
  streamStopped?: boolean;
}

/** One piece of an event-stream body, `atMs` after the call started. */
export interface HttpStreamChunk {
  bodyBase64: string;
  atMs: number;
}

export interface GrpcRequest {
  target: string;
  serviceName: string;
  methodName: string;
  metadata: HttpHeader[];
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

/** A call that reached the server, whatever its status. */
export interface GrpcResponse {
  statusCode: number;
  status: string;
  metadata: HttpHeader[];
  trailers: HttpHeader[];
  messageJson: string;
  durationMs: number;
  errorMessage: string;
  methodType: string;
  errorGrpcStatus: string;
}

export interface ReflectionRequest {
  target: string;
  timeoutMs: number;
  plaintext: boolean;
  skipTlsVerification: boolean;
  tlsServerName: string;
}

export interface ReflectionMethod {
  serviceName: string;
  methodName: string;
  inputType: string;
  outputType: string;
  clientStreaming: boolean;
  serverStreaming: boolean;
}

export interface ReflectionResponse {
  schemaName: string;
  serviceNames: string[];
  methods: ReflectionMethod[];
}

/** A site waiting for the user to allow it; `code` is the four digits the site shows too. */
export interface PendingPairing {
  id: string;
  origin: string;
  code: string;
}

/** An approved site; times in ms since the Unix epoch, `lastUsedAt` 0 when never used. */
export interface PairingView {
  origin: string;
  createdAt: number;
  lastUsedAt: number;
}

export interface AgentStatus {
  enabled: boolean;
  /** The listening port; null while no server listens. */
  port: number | null;
  /** The last start error. */
  error: string | null;
  builtinOrigins: string[];
  extraOrigins: string[];
  pairings: PairingView[];
  pending: PendingPairing[];
}

/** One file of a linked folder's listing, its path relative to the listed directory. */
export interface FolderFile {
  path: string;
  content: string;
}

export interface LocalModelChat {
  baseUrl: string;
  model: string;
  system: string;
  prompt: string;
  json: boolean;
  jsonSchema: string;
}

export interface LocalModelAnswer {
  text: string;
  model: string;
}

/** An update the check offers; `handle` names it until the next check or a successful install. */
export interface UpdateOffer {
  handle: number;
  version: string;
  /** The running program's version. */
  currentVersion: string;
  /** The release notes; "" when there are none. */
  body: string;
  /** The release date (RFC 3339), when the manifest has one. */
  date?: string;
}

/** What the download of an update reports, in this order. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };
