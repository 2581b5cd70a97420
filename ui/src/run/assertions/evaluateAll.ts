// The one entry point for Send and the run step: a stored assertion list read and evaluated in
// order, AI checks through the judge and the others against the response facts.
import { runAiCheck, type AiCheckOptions } from "./aiCheck";
import { evaluateAssertion, type ResponseFacts } from "./evaluate";
import { readAssertions, type AssertionResult } from "./records";

export type EvaluateOptions = AiCheckOptions;

/** Results of the enabled assertions of `list` (a stored value: unreadable entries are skipped). */
export async function evaluateAssertions(list: unknown, facts: ResponseFacts, options: EvaluateOptions): Promise<AssertionResult[]> {
  const results: AssertionResult[] = [];
  for (const assertion of readAssertions(list)) {
    if (!assertion.enabled) continue;
    results.push(assertion.source === "ai" ? await runAiCheck(assertion, facts, options) : evaluateAssertion(assertion, facts, options.resolve));
  }
  return results;
}
