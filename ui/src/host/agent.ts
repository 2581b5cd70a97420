// The desktop agent's five commands, typed: its status, turning it on or off, the extra origins,
// revoking a site and answering a pairing request, plus the two events it sends. Thin calls
// through the host wrapper; the approval dialog and the settings page use them.
import { invoke, listen } from "./host";

/** A site waiting for the user's answer. */
export interface PendingPairing {
  id: string;
  origin: string;
  code: string;
}

/** An approved site; times in ms since the epoch. */
export interface PairingView {
  origin: string;
  createdAt: number;
  lastUsedAt: number;
}

export interface AgentStatus {
  enabled: boolean;
  /** Null while nothing listens. */
  port: number | null;
  /** The last start failure. */
  error: string | null;
  builtinOrigins: string[];
  extraOrigins: string[];
  pairings: PairingView[];
  pending: PendingPairing[];
}

export const pairingRequestEvent = "web-agent:pairing-request";
export const agentChangedEvent = "web-agent:changed";

export function agentStatus(): Promise<AgentStatus> {
  return invoke<AgentStatus>("web_agent_status");
}

/** Resolves once the listener has started or stopped; a failed start shows in `error`. */
export function setAgentEnabled(enabled: boolean): Promise<AgentStatus> {
  return invoke<AgentStatus>("web_agent_set_enabled", { enabled });
}

/** Rejects with the host's text when an entry is not an origin it accepts; nothing changes then. */
export function setExtraOrigins(origins: string[]): Promise<AgentStatus> {
  return invoke<AgentStatus>("web_agent_set_extra_origins", { origins });
}

export function revokeOrigin(origin: string): Promise<AgentStatus> {
  return invoke<AgentStatus>("web_agent_revoke", { origin });
}

/** Rejects with the host's expiry text when the request no longer waits. */
export async function answerPairing(id: string, approve: boolean): Promise<void> {
  await invoke<null>("web_agent_answer_pairing", { id, approve });
}

export function onPairingRequest(handler: (request: PendingPairing) => void): Promise<() => Promise<void>> {
  return listen<PendingPairing>(pairingRequestEvent, handler);
}

export function onAgentChanged(handler: () => void): Promise<() => Promise<void>> {
  return listen<null>(agentChangedEvent, () => handler());
}
