// The session as the shell reads it, through the sign-in area's session store.
import { getSession, setSession, signOutEverywhere, useSession, type SessionRecord } from "../server/auth/store";

export function useShellSession(): SessionRecord | null {
  return useSession((s) => s.session);
}

export const currentSession = getSession;

/** Writes the session's module map after the server told us the user's access. */
export function setSessionModuleMap(map: Record<string, boolean>): void {
  const session = getSession();
  if (session) setSession({ ...session, moduleVisibility: map });
}

export const signOutEverywhereFromShell = signOutEverywhere;
