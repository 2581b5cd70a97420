// The interface's one road to the desktop host: the host test (the host object's presence),
// command calls, channels and events over window.__QUELVAR_HOST__, rejections always plain text.
import type { EventMessage, HostChannel, QuelvarHost } from "./bridge/host";

export type { EventMessage, HostChannel, QuelvarHost } from "./bridge/host";
export { CHANNEL_MARKER } from "./bridge/host";

declare global {
  interface Window {
    __QUELVAR_HOST__?: QuelvarHost;
  }
}

export const notInDesktopText = "This works only in Quelvar Desktop.";

function host(): QuelvarHost | undefined {
  return typeof window === "undefined" ? undefined : window.__QUELVAR_HOST__;
}

// The one test of "desktop or browser".
export function isDesktopHost(): boolean {
  return host() !== undefined;
}

function required(): QuelvarHost {
  const h = host();
  if (!h) throw notInDesktopText;
  return h;
}

function asText(value: unknown): string {
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.message;
  try {
    const json = JSON.stringify(value);
    return json === undefined ? String(value) : json;
  } catch {
    return String(value);
  }
}

// Resolves with the command's JSON result; rejects with the host's error as plain text.
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = required();
  try {
    return await h.invoke<T>(cmd, args);
  } catch (error) {
    throw asText(error);
  }
}

// A channel to pass in `args`; its messages arrive in order through `onmessage`.
export function createChannel<T>(onmessage: (message: T) => void): HostChannel<T> {
  const channel = new (required().Channel)<T>();
  channel.onmessage = onmessage;
  return channel;
}

// Subscribes to a host event; the returned function unsubscribes (once).
export async function listen<T>(
  event: string,
  handler: (payload: T, message: EventMessage<T>) => void,
): Promise<() => Promise<void>> {
  const h = required();
  const id = await h.listen<T>(event, (message) => handler(message.payload, message));
  let listening = true;
  return async () => {
    if (!listening) return;
    listening = false;
    await h.unlisten(event, id);
  };
}
