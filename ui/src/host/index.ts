// The interface's one road to the desktop host: the host test, command calls, channels and
// events over window.__QUELVAR_HOST__, with rejections always as plain text.
import { hostBridge, type EventMessage, type HostChannel } from "./bridge";

export type { EventMessage, HostChannel } from "./bridge";

export const notInDesktopText = "This works only in Quelvar Desktop.";

/** True inside the desktop host: its bridge object is present on the page. */
export function isDesktopHost(): boolean {
  return hostBridge() !== undefined;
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

/** Calls a host command; a rejection is always the host's error text. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) throw notInDesktopText;
  try {
    return (await bridge.invoke(cmd, args)) as T;
  } catch (error) {
    throw asText(error);
  }
}

/** A channel to pass as a command argument; onMessage gets the host's messages in order. */
export function createChannel<T>(onMessage: (message: T) => void): HostChannel<T> {
  const bridge = hostBridge();
  if (!bridge) throw notInDesktopText;
  const channel = new bridge.Channel<T>();
  channel.onmessage = onMessage;
  return channel;
}

/** Listens to a host event; resolves to the function that stops listening (once). */
export async function listen<T>(
  event: string,
  handler: (payload: T, message: EventMessage<T>) => void,
): Promise<() => Promise<void>> {
  const bridge = hostBridge();
  if (!bridge) throw notInDesktopText;
  const id = await bridge.listen<T>(event, (message) => handler(message.payload, message));
  let listening = true;
  return async () => {
    if (!listening) return;
    listening = false;
    await bridge.unlisten(event, id);
  };
}
