// What the Tests tab shows of each check against the last response, and the checks "Generate from
// response" adds. Pure: the facts and the resolver are given.
import { evaluateAssertion, suggestAssertions, type Assertion, type Resolve, type ResponseFacts } from "../../../run/assertions";
import { testTexts as t } from "../strings";

export type LiveCell =
  | { state: "pass" | "fail"; text: string; detail: string }
  | { state: "judged" | "off" | "notSent"; text: string };

export function liveCell(assertion: Assertion, facts: ResponseFacts | null, resolve: Resolve): LiveCell {
  // AI checks cost a model call each; they are judged on Send only.
  if (assertion.enabled && assertion.source === "ai") return { state: "judged", text: t.judgedOnSend };
  if (!assertion.enabled || facts === null) return facts === null ? { state: "notSent", text: t.notSent } : { state: "off", text: t.off };
  const result = evaluateAssertion(assertion, facts, resolve);
  const text = result.actual !== "" ? result.actual : result.passed ? t.ok : t.missing;
  return { state: result.passed ? "pass" : "fail", text, detail: result.detail };
}

const sameCheck = (a: Assertion, b: Assertion) => a.source === b.source && a.path === b.path && a.operator === b.operator;

/** The list with the suggestions for `facts` appended that check nothing the list checks already. */
export function withSuggestions(list: readonly Assertion[], facts: ResponseFacts): Assertion[] {
  const out = [...list];
  for (const suggestion of suggestAssertions(facts)) if (!out.some((a) => sameCheck(a, suggestion))) out.push(suggestion);
  return out;
}
