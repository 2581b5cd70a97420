// The failure of a phase: which phase, which unit's scope, the cause, and the message that shows
// the unit's code with numbered lines.
import type { ScriptPhase } from "./sandbox/protocol";
import { phaseLabels, runtimeTexts } from "./strings";

export function numberedCode(code: string): string {
  return code
    .trim()
    .split("\n")
    .map((line, i) => `${String(i + 1).padStart(3)} | ${line.replace(/\r$/, "")}`)
    .join("\n");
}

export class ScriptRuntimeError extends Error {
  readonly phase: ScriptPhase;
  readonly scope: string;
  override readonly cause: string;

  constructor(phase: ScriptPhase, scope: string, cause: string, code: string) {
    super(`${runtimeTexts.failed(phaseLabels[phase], scope, cause)}\n\n${numberedCode(code)}`);
    this.name = "ScriptRuntimeError";
    this.phase = phase;
    this.scope = scope;
    this.cause = cause;
  }
}
