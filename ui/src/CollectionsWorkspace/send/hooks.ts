// What other parts of the workspace hear of a send: every answer (the response history listens);
// and the contract check that runs between the post-response scripts and the assertions.
import type { RequestDraft, RequestSettings } from "../../requests/model";
import type { Header } from "../../requests/roads/types";
import { contractTest } from "../../run/contract";
import type { Context } from "../operations";
import type { ShownResponse, ShownTest } from "./types";

export interface Answered {
  context: Context;
  /** The request as it was sent. */
  draft: RequestDraft;
  settings: RequestSettings;
  response: ShownResponse;
}

const answerListeners = new Set<(answered: Answered) => void>();

/** Called once after each answer (not for refusals before the send or failures without an answer). */
export function onAnswered(listener: (answered: Answered) => void): () => void {
  answerListeners.add(listener);
  return () => void answerListeners.delete(listener);
}

export function tellAnswered(answered: Answered): void {
  for (const listener of [...answerListeners]) {
    try {
      listener(answered);
    } catch {
      // A listener's failure is its own; the send has ended.
    }
  }
}

export interface ContractFacts {
  collectionSettingsJson: string;
  method: string;
  url: string;
  statusCode: number;
  headers: readonly Header[];
  body: string;
  truncated: boolean;
}

/** The collection's API contract checked against the answer: a contract test, or a warning. */
export function runContractCheck(facts: ContractFacts): { test?: ShownTest; warning?: string } {
  const step = contractTest(
    { collectionSettingsJson: facts.collectionSettingsJson },
    { method: facts.method, url: facts.url },
    { statusCode: facts.statusCode, headers: [...facts.headers], body: facts.body, truncated: facts.truncated },
  );
  const t = step.test;
  return {
    ...(step.warning !== undefined ? { warning: step.warning } : {}),
    ...(t
      ? {
          test: {
            name: t.name,
            passed: t.passed,
            ...(t.detail !== undefined ? { detail: t.detail } : {}),
            ...(t.expected !== undefined ? { expected: t.expected } : {}),
            ...(t.actual !== undefined ? { actual: t.actual } : {}),
            source: "assertion" as const,
          },
        }
      : {}),
  };
}
