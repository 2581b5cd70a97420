// The engine without a worker, for tests in Node: the same QuickJS build and bootstrap, called
// directly (Stop and the watchdog need the worker and are tested in a browser).
import { newQuickJSWASMModuleFromVariant } from "quickjs-emscripten-core";
import { runPhase } from "../sandbox/engine";
import type { EngineConnection } from "../sandbox/connection";

export async function inProcessConnection(): Promise<EngineConnection> {
  const quickjs = await newQuickJSWASMModuleFromVariant(import("@jitl/quickjs-wasmfile-release-sync"));
  return {
    async run(phase, events) {
      return runPhase(quickjs, phase, { ...events, random: (count) => crypto.getRandomValues(new Uint8Array(count)) });
    },
    close() {},
  };
}
