// The shape of the host's IPC bridge object, which the desktop host injects into the page as
// window.__QUELVAR_HOST__ at document start. Only the wrapper in this directory touches it.

/** A channel the host writes to: messages arrive in order, then the end mark releases it. */
export interface HostChannel<T = unknown> {
  onmessage: (message: T) => void;
  readonly id: number;
  /** The marker the host reads from the serialised arguments: "__QUELVAR_CHANNEL__:" + id. */
  toJSON(): string;
}

/** What a listener gets for each event. */
export interface EventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface HostBridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  Channel: new <T = unknown>() => HostChannel<T>;
  listen<T = unknown>(event: string, handler: (message: EventMessage<T>) => void): Promise<number>;
  unlisten(event: string, eventId: number): Promise<void>;
}

export const channelMarkerPrefix = "__QUELVAR_CHANNEL__:";

declare global {
  interface Window {
    __QUELVAR_HOST__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUELVAR_HOST__;
}
