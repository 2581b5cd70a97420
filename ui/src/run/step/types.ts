// The records of a run: the state carried between requests of one iteration, one request's
// result, the summary, the options and the things a run is given to send, wait and judge with.
import type { CookieJar } from "../../requests/cookies/jar";
import type { Collection, Request } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { FolderRecord } from "../../requests/model";
import type { GrpcRequest, GrpcResult, Header, Sender } from "../../requests/roads/types";
import type { Judge } from "../assertions";
import type { ContractSettings } from "../contract/types";
import type { ScriptSandbox } from "../scripts";
import type { RandomSource } from "../templates";

export interface RunState {
  globals: Record<string, string>;
  /** Values scripts changed, carried to the next requests of the same iteration. */
  scriptVariables: Record<string, string>;
  /** The jump a script asked for; null ends the iteration. */
  nextRequest?: string | null;
}

export function freshState(): RunState {
  return { globals: {}, scriptVariables: {} };
}

export interface RunTestResult {
  name: string;
  passed: boolean;
  detail?: string;
  source?: "assertion";
  expected?: string;
  actual?: string;
  inheritedFrom?: string;
  contract?: true;
}

export interface RunConsoleLine {
  level: string;
  message: string;
  detail?: string;
}

export type RunStatus = "passed" | "failed" | "error";

export interface RequestRunResult {
  requestId: string;
  name: string;
  path: string;
  status: RunStatus;
  method: string;
  url: string;
  requestHeaders: Header[];
  statusCode: number;
  statusText: string;
  durationMs: number;
  attempts?: number;
  tests: RunTestResult[];
  console: RunConsoleLine[];
  missingVariables: string[];
  variablesSet: string[];
  warnings: string[];
  error?: { code: string; message: string };
  autoBase?: { variable: string; value: string; environment: string };
  response?: { headers: Header[]; body: string; sizeBytes: number; truncated: boolean };
  iteration: number;
}

/** The settings the user picks for a run. */
export interface RunOptions {
  iterations?: number;
  delayMs?: number;
  stopOnFailure?: boolean;
  retries?: number;
}

/** Waits `ms`, or less when the signal ends it. */
export type Wait = (ms: number, signal?: AbortSignal) => Promise<void>;

export const realWait: Wait = (ms, signal) =>
  new Promise<void>((done) => {
    if (signal?.aborted || ms <= 0) return done();
    const timer = setTimeout(finish, ms);
    function finish() {
      clearTimeout(timer);
      signal?.removeEventListener("abort", finish);
      done();
    }
    signal?.addEventListener("abort", finish, { once: true });
  });

/** Per call inputs beside the options. */
export interface StepInputs {
  retries?: number;
  timeoutMs?: number;
  defaultTimeoutMs?: number;
  maxBodyChars?: number;
  retryDelayMs?: number;
  scripts?: boolean;
  autoBase?: boolean;
  baseVar?: string;
  variables?: Record<string, string>;
  secretVariables?: Record<string, string>;
  secretValues?: readonly string[];
  /** The run's own contract; without one the collection's, when switched on. */
  contract?: ContractSettings;
  jar?: CookieJar;
  signal?: AbortSignal;
}

/** What a run sends, waits and judges with; tests pass peers, fake waits and a fixed clock. */
export interface StepTools {
  send: Sender;
  grpc?: (request: GrpcRequest, signal?: AbortSignal) => Promise<GrpcResult>;
  sandbox: ScriptSandbox;
  judge?: Judge | null;
  wait?: Wait;
  now?: () => number;
  random?: RandomSource;
}

export type RunRequest = Pick<Request, "id" | "name" | "protocol" | "method" | "url" | "body" | "docsMarkdown" | "settingsJson" | "folderId">;
export type RunCollection = Pick<Collection, "id" | "name" | "settingsJson">;
/** An environment as the run reads it (the server's record fits). */
export interface RunEnvironment {
  name: string;
  variables: ReadonlyArray<{ key: string; value: string; isSecret: boolean }>;
}

export interface StepInput extends StepInputs {
  request: RunRequest;
  collection: RunCollection;
  folders: readonly FolderRecord[];
  environment?: RunEnvironment;
  state: RunState;
  dataRow?: Readonly<Record<string, string>>;
  runInfo?: { iteration: number; iterationCount: number };
  tools: StepTools;
}

export interface StepOutcome {
  result: RequestRunResult;
  state: RunState;
}
