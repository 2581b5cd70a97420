// What crosses into the script engine and back, as JSON texts only: the phase with its units and
// input, the console lines as they are written, and the outcome with the jar's writes.
import type { SerialisedJar, SetOptions } from "../../../requests/cookies/jar";

export type ScriptPhase = "preRequest" | "postResponse" | "beforeInvoke" | "onMessage" | "afterResponse";

export interface ScriptHeader {
  name: string;
  value: string;
}

/** The request as scripts may change it. */
export interface ScriptableRequest {
  bodyMode: string;
  bodyRaw: string;
  headers: ScriptHeader[];
  method: string;
  url: string;
}

export interface ScriptResponse {
  body: string;
  headers: ScriptHeader[];
  responseTime: number;
  /** The reason phrase ("OK"), never the whole status line. */
  status: string;
  statusCode: number;
}

export interface ScriptUnit {
  code: string;
  scope: string;
}

export interface ConsoleLine {
  level: "info" | "warning" | "error" | "success";
  message: string;
  detail: string;
  source: string;
}

export interface EnginePhase {
  phase: ScriptPhase;
  /** "Pre-request" and so on. */
  label: string;
  units: ScriptUnit[];
  globals: Record<string, string>;
  environment: Record<string, string>;
  request: ScriptableRequest;
  /** Absent before sending: scripts then see code 0 and an empty body. */
  response?: ScriptResponse;
  responseSize: number;
  jar?: SerialisedJar;
  iterationData?: Record<string, string>;
  info: { requestName: string; requestId: string; iteration: number; iterationCount: number };
  /** Per unit, pending jobs included. */
  deadlineMs: number;
  memoryBytes: number;
}

export type JarWrite =
  | { op: "set"; url: string; name: string; value: string; options: SetOptions; now: number }
  | { op: "clear"; url?: string; name?: string; now: number };

export interface PhaseOutput {
  environmentVariables: Record<string, string>;
  globals: Record<string, string>;
  request: ScriptableRequest;
  /** Present when a script called the jump; null means "stop after this entry". */
  nextRequest?: string | null;
}

export type EngineOutcome =
  | { ok: true; output: PhaseOutput; jarWrites: JarWrite[]; droppedLines: number }
  | { ok: false; unit: number; cause: string; droppedLines: number };

/** Worker messages: page → worker. */
export interface RunMessage {
  id: number;
  phase: string; // JSON of EnginePhase
}

/** Worker messages: worker → page. */
export type WorkerMessage =
  | { id: number; kind: "unit"; index: number }
  | { id: number; kind: "line"; line: string }
  | { id: number; kind: "done"; outcome: string }
  | { id: number; kind: "broken"; message: string };
