// The local model client as features take it: listing and running, so a feature given none
// knows no local model can be reached where it runs.
import { listModels, runModel } from "./run";
import type { LocalRun } from "./loop";

export interface LocalModelSupport {
  list(base: string): Promise<string[]>;
  run: LocalRun;
}

export const localModelSupport: LocalModelSupport = { list: listModels, run: runModel };
