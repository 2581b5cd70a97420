// The session as the shell reads it: who is signed in, the organisation, permissions and roles.
// One hook over the session store, so the frame and Home never read storage themselves.
import { useSyncExternalStore } from "react";
import { readStoredSession, sessionExpiredEvent, clearStoredSession, type SessionRecord } from "../server";

let cached: SessionRecord | null | undefined;
const listeners = new Set<() => void>();

function notify(): void {
  cached = undefined;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  if (listeners.size === 0) {
    window.addEventListener("storage", notify);
    window.addEventListener(sessionExpiredEvent, notify);
  }
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      window.removeEventListener("storage", notify);
      window.removeEventListener(sessionExpiredEvent, notify);
    }
  };
}

function snapshot(): SessionRecord | null {
  if (cached === undefined) cached = readStoredSession();
  return cached;
}

export function useShellSession(): SessionRecord | null {
  return useSyncExternalStore(subscribe, snapshot, () => null);
}

export function currentSession(): SessionRecord | null {
  return snapshot();
}

/** Writes the session's module map after the server told us the user's access. */
export function setSessionModuleMap(map: Record<string, boolean>): void {
  const session = snapshot();
  if (!session) return;
  try {
    localStorage.setItem("movrane.authSession", JSON.stringify({ ...session, moduleVisibility: map }));
  } catch {
    // Storage refused: the map lives in the shell store for this page.
  }
  notify();
}

export async function signOutEverywhereFromShell(): Promise<void> {
  clearStoredSession();
  notify();
}
