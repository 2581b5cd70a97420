// The script sandbox on a real page, for browser and window tests: phases through the real module
// worker, Stop by an abort signal, a watchdog over a worker that never answers, and the jar.
import { CookieJar } from "../../../requests/cookies/jar";
import { createScriptSandbox, type ScriptRunInput, type ScriptSandbox } from "..";
import { workerConnection } from "../sandbox/connection";
import type { ConsoleLine, ScriptPhase } from "../sandbox/protocol";

export interface PageRun {
  ok: boolean;
  output?: unknown;
  error?: { name: string; message: string; cause: string; phase: string; scope: string };
  lines: ConsoleLine[];
}

export type PageInput = Omit<ScriptRunInput, "console" | "jar" | "scopes"> & { scopes?: ScriptRunInput["scopes"] };

let sandbox: ScriptSandbox = createScriptSandbox();
const jars = new Map<string, CookieJar>();

async function settle(work: (console: (line: ConsoleLine) => void) => Promise<unknown>): Promise<PageRun> {
  const lines: ConsoleLine[] = [];
  try {
    return { ok: true, output: await work((line) => lines.push(line)), lines };
  } catch (e) {
    const error = e as { name: string; message: string; cause: string; phase: string; scope: string };
    return { ok: false, error: { name: error.name, message: error.message, cause: error.cause, phase: error.phase, scope: error.scope }, lines };
  }
}

/** The own scripts of a request with `code` as its pre-request or post-response script. */
export function ownScripts(phase: ScriptPhase, code: string): ScriptRunInput["settings"] {
  return {
    http: { scripts: { preRequest: phase === "preRequest" ? code : "", postResponse: phase === "postResponse" ? code : "" } },
    grpc: { scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" } },
  };
}

const quelvarScripts = {
  ready: true,
  ownScripts,
  /** Runs one phase; `jar` names a jar of this page; `stopAfterMs` aborts the phase then. */
  run(phase: ScriptPhase, input: PageInput, options: { jar?: string; stopAfterMs?: number } = {}): Promise<PageRun> {
    const controller = new AbortController();
    if (options.stopAfterMs !== undefined) setTimeout(() => controller.abort(), options.stopAfterMs);
    const jar = options.jar === undefined ? undefined : (jars.get(options.jar) ?? jars.set(options.jar, new CookieJar()).get(options.jar));
    return settle((console) => sandbox.run(phase, { scopes: [], ...input, jar, console }, controller.signal));
  },
  jarCookies: (name: string) => jars.get(name)?.list() ?? [],
  /** A sandbox with a short deadline whose worker never answers: only the page's watchdog ends it. */
  silentWorker(phase: ScriptPhase, input: PageInput, deadlineMs: number, graceMs: number): Promise<PageRun> {
    const silent = () => new Worker(URL.createObjectURL(new Blob(["onmessage = () => {};"], { type: "text/javascript" })));
    const quiet = createScriptSandbox({ deadlineMs, connection: workerConnection({ createWorker: silent, graceMs }) });
    return settle((console) => quiet.run(phase, { scopes: [], ...input, console })).finally(() => quiet.dispose());
  },
  /** Starts over with a fresh sandbox (and so a fresh worker on its first phase). */
  reset() {
    sandbox.dispose();
    sandbox = createScriptSandbox();
  },
};

declare global {
  interface Window {
    quelvarScripts?: typeof quelvarScripts;
  }
}
window.quelvarScripts = quelvarScripts;
