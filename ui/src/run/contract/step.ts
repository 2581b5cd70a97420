// The contract check as a run or Send takes it: the run's own contract, else the collection's when
// switched on; a result becomes a contract test, an unmatched request a warning, all texts masked.
import { readScopeSettings } from "../../requests/model";
import type { RunTestResult } from "../step/types";
import { checkContract } from "./check";
import { readContract } from "./make";
import type { CheckRequest, CheckResponse, ContractSettings } from "./types";

export interface ContractSource {
  /** A run's own contract; it wins over the collection's. */
  override?: ContractSettings;
  collectionSettingsJson?: string;
}

export interface ContractStep {
  test?: RunTestResult;
  warning?: string;
}

export function contractFor(source: ContractSource): ContractSettings | undefined {
  if (source.override) return source.override;
  const stored = readContract(readScopeSettings(source.collectionSettingsJson ?? ""));
  return stored?.enabled ? stored : undefined;
}

export function contractTest(source: ContractSource, request: CheckRequest, response: CheckResponse, mask: (text: string) => string = (t) => t): ContractStep {
  const contract = contractFor(source);
  if (!contract) return {};
  const outcome = checkContract(contract.spec, request, response);
  if ("unmatched" in outcome) return { warning: mask(outcome.unmatched.message) };
  const { name, passed, expected, actual, detail } = outcome.test;
  return {
    test: {
      name: mask(name),
      passed,
      ...(detail !== undefined ? { detail: mask(detail) } : {}),
      source: "assertion",
      expected: mask(expected),
      actual: mask(actual),
      contract: true,
    },
  };
}
