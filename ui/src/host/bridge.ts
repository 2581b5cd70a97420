// The shape of the host's IPC bridge object, which the desktop host injects into the page as
// window.__QUELVAR_HOST__ at document start. Only the wrapper in this directory touches it.

/** A channel the host writes to: messages arrive in order, then the end mark releases it. */
export interface HostChannel<T = unknown> {
  onmessage: (message: T) => void;
  /** The marker the host reads from the serialised arguments: "__QUELVAR_CHANNEL__:" + id. */
  toJSON(): string;
}

export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  Channel: new () => HostChannel;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): void;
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
