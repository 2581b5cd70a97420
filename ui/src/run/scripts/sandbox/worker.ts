// The script sandbox's module worker: loads QuickJS once (its .wasm from the program's own assets)
// and runs one phase per message, sending console lines as they are written.
import { newQuickJSWASMModuleFromVariant, newVariant, type QuickJSWASMModule } from "quickjs-emscripten-core";
import releaseSync from "@jitl/quickjs-wasmfile-release-sync";
import wasmLocation from "@jitl/quickjs-wasmfile-release-sync/wasm?url";
import { runPhase } from "./engine";
import type { EnginePhase, RunMessage, WorkerMessage } from "./protocol";

let engine: Promise<QuickJSWASMModule> | undefined;

const post = (message: WorkerMessage) => self.postMessage(message);

self.onmessage = async (event: MessageEvent<RunMessage>) => {
  const { id, phase } = event.data;
  try {
    engine ??= newQuickJSWASMModuleFromVariant(newVariant(releaseSync, { wasmLocation }));
    const quickjs = await engine;
    const outcome = runPhase(quickjs, JSON.parse(phase) as EnginePhase, {
      line: (line) => post({ id, kind: "line", line }),
      unit: (index) => post({ id, kind: "unit", index }),
      random: (count) => crypto.getRandomValues(new Uint8Array(count)),
    });
    post({ id, kind: "done", outcome: JSON.stringify(outcome) });
  } catch (error) {
    // The engine itself failed (its memory may be broken): the page replaces this worker.
    post({ id, kind: "broken", message: error instanceof Error ? error.message : String(error) });
  }
};
