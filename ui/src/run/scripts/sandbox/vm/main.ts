// The engine's bootstrap: taken in once per phase, before any user code. It takes the host's
// console sink and random bytes into closures and removes them from the global object, installs
// `require` and `crypto`, and gives the engine side three calls: start, runUnit and finish.
import { uuidFrom, type RandomSource } from "../../../templates/random";
import type { ConsoleLine, EnginePhase, ScriptUnit } from "../protocol";
import { createApi, createState, type PhaseState } from "./api";
import { causeText } from "./format";

interface HostParts {
  console: (line: string) => void;
  random: (count: number) => string;
  modules: Record<string, string>;
}

const scope = globalThis as unknown as Record<string, unknown>;
const host = scope.__quelvarHost as HostParts;
delete scope.__quelvarHost;
const sink = host.console;
const randomHex = host.random;
const moduleTexts = { ...host.modules };
// Taken now: a script may replace the global ones.
const stringify = JSON.stringify;
const parse = JSON.parse;
const makeFunction = Function;

const random: RandomSource = (bytes) => {
  const hex = randomHex(bytes.length);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
};

function emit(line: ConsoleLine) {
  sink(stringify(line));
}

const modules = new Map<string, unknown>();

function load(name: string): unknown {
  if (name === "uuid") return { v4: () => uuidFrom(random) };
  const module = { exports: {} as unknown };
  makeFunction("module", "exports", moduleTexts[name]).call(undefined, module, module.exports);
  return module.exports;
}

function require(name: unknown): unknown {
  const key = String(name);
  if (key !== "crypto-js" && key !== "moment" && key !== "uuid") throw new Error(`Package "${key}" is not available in the Quelvar script runtime.`);
  if (!modules.has(key)) modules.set(key, load(key));
  return modules.get(key);
}

Object.defineProperty(scope, "require", { value: require, writable: true, configurable: true, enumerable: false });
Object.defineProperty(scope, "crypto", {
  value: Object.freeze({
    getRandomValues<T extends ArrayBufferView | null>(array: T): T {
      if (array) random(new Uint8Array(array.buffer, array.byteOffset, array.byteLength));
      return array;
    },
  }),
  writable: true,
  configurable: true,
  enumerable: false,
});

let input: EnginePhase;
let state: PhaseState;
let api: ReturnType<typeof createApi>;

export function start(inputJson: string): void {
  input = parse(inputJson) as EnginePhase;
  state = createState(input);
  api = createApi(input, state, random, emit, require);
}

/** Runs one unit; "" when it ended normally, else the cause text. */
export function runUnit(index: number): string {
  const unit: ScriptUnit = input.units[index];
  emit({ level: "info", message: `Run ${input.label.toLowerCase()} script`, detail: unit.scope, source: "Runtime" });
  try {
    const body = makeFunction("cm", "pm", "rm", "console", "require", unit.code);
    body.call(undefined, api, api, api, api.console, require);
    return "";
  } catch (error) {
    // Out of memory goes on to the engine side, which names the limit.
    if (error instanceof InternalError && error.message === "out of memory") throw error;
    return `\u0001${causeText(error)}`;
  }
}

export function finish(): string {
  const output: Record<string, unknown> = {
    environmentVariables: { ...state.environment },
    globals: { ...state.globals },
    request: state.request,
  };
  if (state.jump.set) output.nextRequest = state.jump.name;
  return stringify({ output, jarWrites: state.jarWrites });
}

declare const InternalError: ErrorConstructor;
