// The local model client for tests that drive a real page (the desktop window, Chromium): built
// into one script that puts `window.quelvarModels` on the page, with the agent client installed
// in a browser page as the app does; failures cross as their text.
import { installPageClient } from "../../agent/pageAgent";
import { isDesktopHost } from "../../../host/host";
import { evaluateAssertions } from "../../../run/assertions";
import { localModelJudge } from "../../../run/assertions/judge";
import { listModels, loadModelSettings, runModel, saveModelSettings, withRuntime, type ModelPrompt, type ModelSettings, type RuntimeId } from "..";

async function outcome<T>(call: () => Promise<T>): Promise<{ ok: true; value: T } | { ok: false; error: string }> {
  try {
    return { ok: true, value: await call() };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

const quelvarModels = {
  list: (base: string) => outcome(() => listModels(base)),
  run: (settings: ModelSettings, ask: ModelPrompt) => outcome(() => runModel(settings, ask)),
  save: (settings: ModelSettings) => saveModelSettings(settings),
  load: () => loadModelSettings(),
  withRuntime: (settings: ModelSettings, id: RuntimeId) => withRuntime(settings, id),
  /** An AI check on a response, judged with the stored settings as a send or run builds it. */
  aiCheck: (criterion: string, body: string) =>
    outcome(() =>
      evaluateAssertions(
        [{ source: "ai", operator: "satisfies", expected: criterion }],
        { statusCode: 200, headers: [], body, durationMs: 1, sizeBytes: body.length },
        { resolve: (text: string) => text, judge: localModelJudge(loadModelSettings()), method: "GET", url: "http://127.0.0.1/item" },
      ),
    ),
};

declare global {
  interface Window {
    quelvarModels?: typeof quelvarModels;
  }
}
window.quelvarModels = quelvarModels;
if (!isDesktopHost()) installPageClient();
