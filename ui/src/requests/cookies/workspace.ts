// The workspaces' cookie jars for the page's life (never saved), the one change counter the cookie
// view subscribes to, the per-workspace switch in local storage, and the emptying of every jar
// when the session ends. Jars exist only once this module has loaded, and so has its hook.
import { onSignOut } from "../../server/auth/store";
import { readStored, removeStored, writeStored } from "../../server/storage";
import { CookieJar } from "./jar";

export const cookieJarSwitchPrefix = "quelvar.desktop.cookieJar.enabled.";

const jars = new Map<string, { jar: CookieJar; unsubscribe: () => void }>();
const subscribers = new Set<() => void>();
let changes = 0;

function changed() {
  changes += 1;
  for (const subscriber of [...subscribers]) subscriber();
}

const keyOf = (workspaceKey: string) => (workspaceKey === "" ? "local" : workspaceKey);

/** The workspace's jar, made on first use ("" is "local"). */
export function workspaceJar(workspaceKey: string): CookieJar {
  const key = keyOf(workspaceKey);
  let entry = jars.get(key);
  if (!entry) {
    const jar = new CookieJar();
    entry = { jar, unsubscribe: jar.subscribe(changed) };
    jars.set(key, entry);
  }
  return entry.jar;
}

/** Grows by one on every change of any jar or switch; for useSyncExternalStore. */
export function cookieChangeCount(): number {
  return changes;
}

export function subscribeCookieChanges(listener: () => void): () => void {
  subscribers.add(listener);
  return () => void subscribers.delete(listener);
}

/** "off" turns the workspace's jar off; absent or unreadable storage means on. */
export function cookieJarEnabled(workspaceKey: string): boolean {
  return readStored(cookieJarSwitchPrefix + keyOf(workspaceKey)) !== "off";
}

export function setCookieJarEnabled(workspaceKey: string, enabled: boolean): void {
  const key = cookieJarSwitchPrefix + keyOf(workspaceKey);
  if (enabled) removeStored(key);
  else writeStored(key, "off");
  changed();
}

/** Empties and drops every workspace jar. */
export function clearAllJars(): void {
  if (jars.size === 0) return;
  for (const { jar, unsubscribe } of jars.values()) {
    unsubscribe();
    jar.clear();
  }
  jars.clear();
  changed();
}

onSignOut(clearAllJars);
