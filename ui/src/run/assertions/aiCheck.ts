// The AI check: one question to a judge (a local model) whether a response meets the user's
// criterion, and reading its verdict out of whatever text the model answers with.
import { aiTexts as texts, assertionTexts } from "../strings";
import type { Resolve, ResponseFacts } from "./evaluate";
import { readJsonPath } from "./jsonPath";
import { assertionName } from "./names";
import type { Assertion, AssertionResult } from "./records";
import { isPlainObject, leadingText, parseJson } from "./values";

/** What the judge is asked: the system text, the prompt and the JSON schema its answer follows. */
export interface JudgeAsk {
  system: string;
  prompt: string;
  jsonSchema: string;
}

/** Gives the model's answer text. */
export type Judge = (ask: JudgeAsk, signal?: AbortSignal) => Promise<string>;

export interface AiCheckOptions {
  resolve: Resolve;
  judge?: Judge | null;
  method: string;
  url: string;
  signal?: AbortSignal;
}

export const verdictSchema = JSON.stringify({
  type: "object",
  properties: { pass: { type: "boolean" }, reason: { type: "string" } },
  required: ["pass", "reason"],
  additionalProperties: false,
});

const subjectLimit = 12_000;

type Subject = { text: string } | { failure: string };

function subject(path: string, body: string): Subject {
  if (path === "") return { text: body };
  const parsed = parseJson(body);
  if (!parsed.ok) return { failure: texts.bodyNotJson };
  const read = readJsonPath(parsed.value, path);
  if (read.kind === "invalid") return { failure: assertionTexts.unreadablePath(path) };
  if (read.kind === "missing") return { failure: texts.nothingAt(path) };
  return { text: typeof read.value === "string" ? read.value : (JSON.stringify(read.value, null, 2) ?? "") };
}

function cutSubject(text: string): string {
  return text.length > subjectLimit ? leadingText(text, subjectLimit) + texts.cut(text.length) : text;
}

export function aiPrompt(criterion: string, method: string, url: string, statusCode: number, subjectText: string): string {
  return [
    texts.criterionLine(criterion),
    texts.requestLine(method, url),
    texts.statusLine(statusCode),
    texts.responseLine,
    texts.quotes,
    cutSubject(subjectText),
    texts.quotes,
  ].join("\n");
}

/** From the first "{" to the "}" that closes it; braces inside JSON strings do not count. */
function firstBraceSpan(text: string): string | undefined {
  const start = text.indexOf("{");
  if (start < 0) return undefined;
  let depth = 0;
  let inString = false;
  for (let i = start; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) return text.slice(start, i + 1);
  }
  return undefined;
}

function withoutFence(text: string): string {
  let inner = text;
  if (/^```json/i.test(inner)) inner = inner.slice(7);
  else if (inner.startsWith("```")) inner = inner.slice(3);
  if (inner.endsWith("```")) inner = inner.slice(0, -3);
  return inner.trim();
}

export type Verdict = { pass: boolean; reason: string } | { failure: string };

/** The verdict in a model's answer: think blocks removed, then the text, the text without its code fence, the first {…} span. */
export function readVerdict(answer: string): Verdict {
  const text = answer.replace(/<think>[\s\S]*?<\/think>/gi, "").trim();
  for (const candidate of [text, withoutFence(text), firstBraceSpan(text)]) {
    if (candidate === undefined) continue;
    const parsed = parseJson(candidate);
    if (!parsed.ok || !isPlainObject(parsed.value)) continue;
    const verdict = typeof parsed.value.pass === "boolean" ? parsed.value.pass : parsed.value.passed;
    if (typeof verdict !== "boolean") continue;
    const reason = parsed.value.reason;
    return { pass: verdict, reason: typeof reason === "string" ? reason.trim() : "" };
  }
  return { failure: texts.noVerdict(leadingText(text, 200)) };
}

function message(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** An "ai" assertion judged by `options.judge`; every problem is a failed result, never an exception. */
export async function runAiCheck(assertion: Assertion, response: ResponseFacts, options: AiCheckOptions): Promise<AssertionResult> {
  let criterion = "";
  const result = (passed: boolean, actual: string, detail: string): AssertionResult => ({
    assertionId: assertion.id,
    name: assertionName({ ...assertion, expected: criterion }),
    expected: criterion,
    passed,
    actual,
    detail: passed ? "" : detail,
  });
  try {
    criterion = options.resolve(assertion.expected).trim();
    if (criterion === "") return result(false, "", texts.noCriterion);
    if (!options.judge) return result(false, "", texts.noJudge);
    const about = subject(assertion.path.trim(), response.body);
    if ("failure" in about) return result(false, "", about.failure);
    const ask: JudgeAsk = {
      system: texts.system,
      prompt: aiPrompt(criterion, options.method, options.url, response.statusCode, about.text),
      jsonSchema: verdictSchema,
    };
    let answer: string;
    try {
      answer = await options.judge(ask, options.signal);
    } catch (error) {
      return result(false, "", texts.couldNotRun(message(error)));
    }
    const verdict = readVerdict(answer);
    if ("failure" in verdict) return result(false, "", verdict.failure);
    const actual = verdict.reason !== "" ? verdict.reason : verdict.pass ? texts.meets : texts.doesNotMeet;
    return result(verdict.pass, actual, actual);
  } catch (error) {
    return result(false, "", texts.couldNotRun(message(error)));
  }
}
