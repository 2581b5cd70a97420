// The desktop agent's five commands and its two events, typed: its status, turning it on or off,
// the extra origins, revoking a site and answering a pairing request. Thin calls over the host
// contract; the approval dialog and the settings page use them.
import { callHost, onHostEvent } from "./commands";
import type { AgentStatus, PendingPairing } from "./records";

export type { AgentStatus, PairingView, PendingPairing } from "./records";

export function agentStatus(): Promise<AgentStatus> {
  return callHost("web_agent_status");
}

/** Resolves once the listener has started or stopped; a failed start shows in `error`. */
export function setAgentEnabled(enabled: boolean): Promise<AgentStatus> {
  return callHost("web_agent_set_enabled", { enabled });
}

/** Rejects with the host's text when an entry is not an origin it accepts; nothing changes then. */
export function setExtraOrigins(origins: string[]): Promise<AgentStatus> {
  return callHost("web_agent_set_extra_origins", { origins });
}

export function revokeOrigin(origin: string): Promise<AgentStatus> {
  return callHost("web_agent_revoke", { origin });
}

/** Rejects with the host's expiry text when the request no longer waits. */
export async function answerPairing(id: string, approve: boolean): Promise<void> {
  await callHost("web_agent_answer_pairing", { id, approve });
}

/** A site asks to pair (the window has been brought forward). */
export function onPairingRequest(handler: (request: PendingPairing) => void): Promise<() => Promise<void>> {
  return onHostEvent("web-agent:pairing-request", handler);
}

/** Anything shown in the status may have changed. */
export function onAgentChanged(handler: () => void): Promise<() => Promise<void>> {
  return onHostEvent("web-agent:changed", () => handler());
}
