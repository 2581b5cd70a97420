// The script runtime's own texts: phase labels, limits, refusals and the failure message.
import type { ScriptPhase } from "./sandbox/protocol";

export const phaseLabels: Record<ScriptPhase, string> = {
  preRequest: "Pre-request",
  postResponse: "Post-response",
  beforeInvoke: "Before invoke",
  onMessage: "On message",
  afterResponse: "After response",
};

export const runtimeTexts = {
  deadline: (seconds: number) => `The script ran longer than ${seconds} seconds.`,
  stopped: "The script was stopped.",
  memory: (megabytes: number) => `The script used more than ${megabytes} MB of memory.`,
  linesLeftOut: (count: number) => `${count} more console lines were left out.`,
  bodyEscapes: 'The script has a "}" that closes more than it opens.',
  engineBroken: (detail: string) => `The script engine failed: ${detail}`,
  failed: (label: string, scope: string, cause: string) => `${label} script failed in ${scope}: ${cause}`,
};
