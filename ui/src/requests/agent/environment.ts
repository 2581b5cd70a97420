// What every agent operation runs against: fetch, the page's storage, the pairing display and
// the clock (the page's own by default, a test's when given), and the stored bearer token.
import { readStored, removeStored, writeStored } from "../../server/storage";
import type { DesktopAgentKind } from "../roads/desktop";
import { agentTokenKey } from "./kinds";

export interface AgentStorage {
  read(key: string): string | null;
  write(key: string, value: string): void;
  remove(key: string): void;
}

/** A shown approval code: `cancelled` settles when the user cancels; `close()` may run twice. */
export interface PairingHandle {
  code: string;
  cancelled: Promise<void>;
  close(): void;
}

export type ShowPairing = (code: string, kind: DesktopAgentKind) => PairingHandle;

export interface AgentEnvironment {
  fetch: typeof fetch;
  /** Absent when the page's storage cannot be reached. */
  storage?: AgentStorage;
  showPairing: ShowPairing;
  now: () => number;
}

/** Shows nothing and is never cancelled: the display until the page installs its dialog. */
export const hiddenPairing: ShowPairing = (code) => ({ code, cancelled: new Promise(() => {}), close() {} });

let display: ShowPairing = hiddenPairing;

export function usePairingDisplay(next: ShowPairing): void {
  display = next;
}

const pageStorage: AgentStorage = { read: readStored, write: writeStored, remove: removeStored };

export function pageEnvironment(): AgentEnvironment {
  return {
    fetch: (input, init) => globalThis.fetch(input, init),
    storage: pageStorage,
    showPairing: (code, kind) => display(code, kind),
    now: () => Date.now(),
  };
}

export function storedToken(env: AgentEnvironment): string {
  try {
    return env.storage?.read(agentTokenKey) ?? "";
  } catch {
    return "";
  }
}

/** An empty token removes the key; storage that refuses is ignored. */
export function storeToken(env: AgentEnvironment, token: string): void {
  try {
    if (token === "") env.storage?.remove(agentTokenKey);
    else env.storage?.write(agentTokenKey, token);
  } catch {
    // The token then lives for no longer than this call.
  }
}
