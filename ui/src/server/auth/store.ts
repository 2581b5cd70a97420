// The page's session store: the signed-in user's record as the shell and every workspace read it,
// kept in local storage through the foundation's session storage functions.
import { create } from "zustand";
import { readStoredSession, clearStoredSession, sessionKey, tokenKey, type SessionRecord } from "../session";
import { writeStored } from "../storage";
import { callWithFixedToken } from "../transport";
import { SessionService } from "../../gen/movrane/identity/v1/identity_pb.js";

export type { SessionRecord, SessionUser } from "../session";

export interface SessionState {
  session: SessionRecord | null;
  /** The organisation requires two-step verification and this user lacks it. */
  setupRequired: boolean;
}

export const useSession = create<SessionState>(() => ({ session: readStoredSession(), setupRequired: false }));

// Modules that keep per-user state (the cookie jars) empty it when the session ends.
const signOutHooks = new Set<() => void>();

export function onSignOut(hook: () => void): () => void {
  signOutHooks.add(hook);
  return () => void signOutHooks.delete(hook);
}

export function getSession(): SessionRecord | null {
  return useSession.getState().session;
}

export function setSession(record: SessionRecord): void {
  writeStored(sessionKey, JSON.stringify(record));
  writeStored(tokenKey, record.accessToken);
  useSession.setState({ session: record });
}

export function signOut(): void {
  clearStoredSession();
  for (const hook of signOutHooks) {
    try {
      hook();
    } catch {
      // One module failing to clean up must not keep the user signed in.
    }
  }
  useSession.setState({ session: null, setupRequired: false });
}

/** Ends the session on the server too; its answer does not matter. */
export async function signOutEverywhere(): Promise<void> {
  const token = getSession()?.accessToken ?? "";
  if (token !== "") await callWithFixedToken(SessionService, token, (client) => client.signOut({}));
  signOut();
}

export function hasPermission(permission: string): boolean {
  const granted = getSession()?.permissions ?? [];
  return granted.includes("*") || granted.includes(permission);
}

export function requireSetup(): void {
  if (getSession()) useSession.setState({ setupRequired: true });
}
