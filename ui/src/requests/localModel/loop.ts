// What features whose server writes the prompt for the local model share: the loop of server
// call, local run and call again, and the hybrid that falls back to the cloud on any local failure.
import { runModel, type ModelChoice, type ModelPrompt } from "./run";

/** Runs one prompt on the local model; the client's own unless a caller brings another. */
export type LocalRun = (settings: ModelChoice, ask: ModelPrompt) => Promise<string>;

export interface ModelPromptLoop<Answer> {
  /** One server call with the model's output so far ("" the first time). */
  call(modelOutput: string): Promise<Answer>;
  /** The prompt the answer asks the local model, or undefined when it asks none. */
  promptOf(answer: Answer): ModelPrompt | undefined;
  /** How many local runs at most. */
  maxRuns: number;
  settings: ModelChoice;
  run?: LocalRun;
}

/** The server's last answer; every failure, the server's or the model's, is thrown unchanged. */
export async function modelPromptLoop<Answer>({ call, promptOf, maxRuns, settings, run = runModel }: ModelPromptLoop<Answer>): Promise<Answer> {
  let answer = await call("");
  for (let runs = 0; runs < maxRuns; runs += 1) {
    const ask = promptOf(answer);
    if (!ask) break;
    answer = await call(await run(settings, ask));
  }
  return answer;
}

/** A server answer's model prompt in three text fields; none when `model_prompt` is blank. */
export function promptFields<Answer extends { modelPromptSystem: string; modelPrompt: string; modelJsonSchema: string }>(answer: Answer): ModelPrompt | undefined {
  if (answer.modelPrompt.trim() === "") return undefined;
  return { system: answer.modelPromptSystem, prompt: answer.modelPrompt, jsonSchema: answer.modelJsonSchema };
}

function reasonOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The local result, or on any local failure the cloud's with `warn(reason)` added to its warnings. */
export async function hybrid<Result extends { warnings: string[] }>(
  local: () => Promise<Result>,
  cloud: () => Promise<Result>,
  warn: (reason: string) => string,
): Promise<Result> {
  let reason: string;
  try {
    return await local();
  } catch (error) {
    reason = reasonOf(error);
  }
  const result = await cloud();
  return { ...result, warnings: [...result.warnings, warn(reason)] };
}
