// The interface's typed door to the desktop host: whether it runs inside the desktop program
// (the host object's presence), and invoke, channels and events with their types.
import type { EventMessage, HostChannel, QuelvarHost } from "./bridge/host";

export type { EventMessage, HostChannel } from "./bridge/host";

declare global {
  interface Window {
    __QUELVAR_HOST__?: QuelvarHost;
  }
}

function host(): QuelvarHost | undefined {
  return typeof window === "undefined" ? undefined : window.__QUELVAR_HOST__;
}

// The one test of "desktop or browser".
export function isDesktopHost(): boolean {
  return host() !== undefined;
}

function required(): QuelvarHost {
  const h = host();
  if (!h) throw "The desktop host is not available";
  return h;
}

// Resolves with the command's JSON result; rejects with the host's plain error text.
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = host();
  if (!h) return Promise.reject("The desktop host is not available");
  return h.invoke<T>(cmd, args);
}

// A channel to pass in `args`; its messages arrive in order through `onmessage`.
export function createChannel<T>(onmessage: (message: T) => void): HostChannel<T> {
  const channel = new (required().Channel)<T>();
  channel.onmessage = onmessage;
  return channel;
}

// Subscribes to a host event; the returned function unsubscribes.
export async function listen<T>(event: string, handler: (payload: T, message: EventMessage<T>) => void): Promise<() => Promise<void>> {
  const h = required();
  const id = await h.listen<T>(event, (message) => handler(message.payload, message));
  return () => h.unlisten(event, id);
}
