// The page's side of the script sandbox: one phase at a time, the units collected here, the
// engine in its worker, console lines handed on in order, the jar's writes replayed on the real
// jar, and every failure a ScriptRuntimeError for the unit that was running.
import type { CookieJar } from "../../requests/cookies/jar";
import type { ScopedScripts } from "../../requests/model/scope";
import { reasonPhrase } from "../../requests/roads/reason";
import { EngineFailure, workerConnection, type EngineConnection } from "./sandbox/connection";
import type { ConsoleLine, EngineOutcome, EnginePhase, JarWrite, PhaseOutput, ScriptableRequest, ScriptHeader, ScriptPhase, ScriptUnit } from "./sandbox/protocol";
import { ScriptRuntimeError } from "./error";
import { phaseLabels, runtimeTexts } from "./strings";
import { collectUnits, type RequestScripts } from "./units";

export const scriptDeadlineMs = 30_000;
const baseMemoryBytes = 64 * 1024 * 1024;

export interface ScriptRunInput {
  /** The collection's and folders' scripts, as `scopedScripts` gives them. */
  scopes: readonly ScopedScripts[];
  /** The request's own settings (its HTTP and gRPC scripts). */
  settings?: RequestScripts;
  requestName: string;
  globals: Readonly<Record<string, string>>;
  environmentVariables: Readonly<Record<string, string>>;
  request: ScriptableRequest;
  /** After-phases: the answer; `status` is the status line or text as the road gave it. */
  response?: { body: string; headers: readonly ScriptHeader[]; responseTime: number; status: string; statusCode: number };
  jar?: CookieJar;
  iterationData?: Readonly<Record<string, string>>;
  runInfo?: { requestId?: string; iteration?: number; iterationCount?: number };
  console?: (line: ConsoleLine) => void;
}

export interface ScriptRunOutput {
  environmentVariables: Record<string, string>;
  globals: Record<string, string>;
  request: ScriptableRequest;
  nextRequest?: string | null;
}

export interface ScriptSandbox {
  run(phase: ScriptPhase, input: ScriptRunInput, signal?: AbortSignal): Promise<ScriptRunOutput>;
  dispose(): void;
}

export interface SandboxOptions {
  /** Per unit; tests shorten it. */
  deadlineMs?: number;
  /** The engine's connection; a module worker unless given. */
  connection?: EngineConnection;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

function copyRequest(request: ScriptableRequest): ScriptableRequest {
  return { ...request, headers: request.headers.map((h) => ({ name: h.name, value: h.value })) };
}

const isTextMap = (value: unknown): value is Record<string, string> =>
  typeof value === "object" && value !== null && !Array.isArray(value) && Object.values(value).every((v) => typeof v === "string");

/** The engine's output checked field by field: a script can bend the engine's own globals. */
function readOutput(output: PhaseOutput): ScriptRunOutput | undefined {
  const r = output?.request;
  const headersOk = Array.isArray(r?.headers) && r.headers.every((h) => typeof h?.name === "string" && typeof h?.value === "string");
  if (!isTextMap(output?.environmentVariables) || !isTextMap(output.globals) || !headersOk) return undefined;
  if (![r.bodyMode, r.bodyRaw, r.method, r.url].every((field) => typeof field === "string")) return undefined;
  const out: ScriptRunOutput = {
    environmentVariables: { ...output.environmentVariables },
    globals: { ...output.globals },
    request: { bodyMode: r.bodyMode, bodyRaw: r.bodyRaw, headers: r.headers.map((h) => ({ name: h.name, value: h.value })), method: r.method, url: r.url },
  };
  if ("nextRequest" in output) {
    if (output.nextRequest !== null && typeof output.nextRequest !== "string") return undefined;
    out.nextRequest = output.nextRequest;
  }
  return out;
}

function replay(jar: CookieJar, writes: readonly JarWrite[]) {
  for (const write of writes) {
    if (write.op === "set") jar.set(write.url, write.name, write.value, write.options ?? {}, write.now);
    else jar.clear(write.url, write.name);
  }
}

function readLine(text: string): ConsoleLine | undefined {
  try {
    const line = JSON.parse(text) as ConsoleLine;
    if (typeof line.message !== "string" || typeof line.detail !== "string") return undefined;
    return { level: line.level, message: line.message, detail: line.detail, source: line.source };
  } catch {
    return undefined;
  }
}

export function createScriptSandbox(options: SandboxOptions = {}): ScriptSandbox {
  const deadlineMs = options.deadlineMs ?? scriptDeadlineMs;
  let connection = options.connection;
  // Phases of one caller never overlap.
  let queue: Promise<unknown> = Promise.resolve();

  async function runOne(phase: ScriptPhase, input: ScriptRunInput, signal?: AbortSignal): Promise<ScriptRunOutput> {
    const copies = (): ScriptRunOutput => ({
      environmentVariables: { ...input.environmentVariables },
      globals: { ...input.globals },
      request: copyRequest(input.request),
    });
    const units: ScriptUnit[] = collectUnits(phase, input.scopes, input.settings, input.requestName);
    if (units.length === 0) return copies();

    const emit = (line: ConsoleLine) => input.console?.(line);
    const response = input.response && {
      body: input.response.body,
      headers: input.response.headers.map((h) => ({ name: h.name, value: h.value })),
      responseTime: input.response.responseTime,
      status: reasonPhrase(input.response.status),
      statusCode: input.response.statusCode,
    };
    const bodyBytes = response ? utf8Length(response.body) : 0;
    const enginePhase: EnginePhase = {
      phase,
      label: phaseLabels[phase],
      units,
      globals: { ...input.globals },
      environment: { ...input.environmentVariables },
      request: copyRequest(input.request),
      response,
      responseSize: bodyBytes,
      jar: input.jar?.serialise(),
      iterationData: input.iterationData && { ...input.iterationData },
      info: {
        requestName: input.requestName,
        requestId: input.runInfo?.requestId ?? "",
        iteration: input.runInfo?.iteration ?? 0,
        iterationCount: input.runInfo?.iterationCount ?? 1,
      },
      deadlineMs,
      memoryBytes: baseMemoryBytes + 4 * bodyBytes,
    };

    let running = 0;
    const failure = (cause: string) => new ScriptRuntimeError(phase, units[running].scope, cause, units[running].code);
    connection ??= workerConnection();
    let outcome: EngineOutcome;
    try {
      outcome = await connection.run(
        enginePhase,
        {
          line(text) {
            const line = readLine(text);
            if (line) emit(line);
          },
          unit(index) {
            running = Math.min(Math.max(0, index), units.length - 1);
          },
        },
        signal,
      );
    } catch (error) {
      if (!(error instanceof EngineFailure)) throw error;
      if (error.kind === "stopped") throw failure(runtimeTexts.stopped);
      if (error.kind === "watchdog") throw failure(runtimeTexts.deadline(deadlineMs / 1000));
      throw failure(runtimeTexts.engineBroken(error.message));
    }
    if (outcome.droppedLines > 0) emit({ level: "warning", message: runtimeTexts.linesLeftOut(outcome.droppedLines), detail: "", source: "Runtime" });
    if (!outcome.ok) {
      running = Math.min(Math.max(0, outcome.unit), units.length - 1);
      throw failure(outcome.cause);
    }
    const output = readOutput(outcome.output);
    if (!output) throw failure(runtimeTexts.engineBroken("its answer could not be read"));
    if (input.jar) replay(input.jar, outcome.jarWrites);
    return output;
  }

  return {
    run(phase, input, signal) {
      const result = queue.then(() => runOne(phase, input, signal));
      queue = result.catch(() => undefined);
      return result;
    },
    dispose() {
      connection?.close();
      connection = undefined;
    },
  };
}
