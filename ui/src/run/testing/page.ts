// The run engine's checks for tests that drive a real page (the desktop window): one Send as the
// request editor does it (templates resolved, the road chooser, the assertions with the local
// model's judge), built into a script that puts `window.quelvarChecks` on the page.
import { route } from "../../requests/roads";
import { evaluateAssertions, type AssertionResult } from "../assertions";
import { localModelJudge } from "../assertions/judge";
import { resolveTemplates, type VariableMap } from "../templates";

interface Checked {
  ok: boolean;
  url?: string;
  results?: AssertionResult[];
  error?: string;
}

const quelvarChecks = {
  async sendAndCheck(urlTemplate: string, vars: VariableMap, assertions: unknown, model: { baseUrl: string; model: string }): Promise<Checked> {
    try {
      const url = resolveTemplates(urlTemplate, vars);
      const sent = await route({
        method: "GET",
        url,
        headers: [],
        body: new Uint8Array(),
        timeoutMs: 0,
        disableRedirects: false,
        skipTlsVerification: false,
      });
      const facts = {
        statusCode: sent.statusCode,
        headers: sent.headers,
        body: new TextDecoder().decode(sent.body),
        durationMs: sent.durationMs,
        sizeBytes: sent.body.length,
      };
      const resolve = (text: string) => resolveTemplates(text, vars);
      const results = await evaluateAssertions(assertions, facts, { resolve, judge: localModelJudge(model), method: "GET", url });
      return { ok: true, url, results };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  },
};

declare global {
  interface Window {
    quelvarChecks?: typeof quelvarChecks;
  }
}
window.quelvarChecks = quelvarChecks;
