// The host object the injected script installs as window.__QUELVAR_HOST__: invoke, Channel,
// listen and unlisten over the script message handler, and the delivery entry the native side
// calls (only with the launch token) for channel traffic.
import { OrderedDelivery } from "./ordered";

export const CHANNEL_MARKER = "__QUELVAR_CHANNEL__:";

// What WebKit gives the page for a message handler registered with a reply.
export interface MessagePoster {
  postMessage(message: string): Promise<unknown>;
}

export interface HostChannel<T = unknown> {
  onmessage: (message: T) => void;
  readonly id: number;
  toJSON(): string;
}

export interface EventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface QuelvarHost {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  Channel: new <T = unknown>() => HostChannel<T>;
  listen<T = unknown>(event: string, handler: (message: EventMessage<T>) => void): Promise<number>;
  unlisten(event: string, eventId: number): Promise<void>;
  __deliver(token: string, batch: string): boolean;
}

// One batch item: [0, channel, index, message] or [1, channel, count].
type BatchItem = [0, string, number, unknown] | [1, string, number];

function plainText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createHost(handler: MessagePoster, token: string): QuelvarHost {
  const channels = new Map<string, OrderedDelivery<unknown>>();
  const activeListeners = new Map<number, { active: boolean }>();
  // Ids start at a random point per page, so traffic still on its way to a page that was
  // reloaded cannot reach the new page's channels.
  let nextChannel = 1 + Math.floor(Math.random() * 2 ** 40);

  class Channel<T = unknown> implements HostChannel<T> {
    onmessage: (message: T) => void = () => {};
    readonly id: number;

    constructor() {
      this.id = nextChannel++;
      const key = String(this.id);
      channels.set(key, new OrderedDelivery<unknown>((m) => this.onmessage(m as T), () => channels.delete(key)));
    }

    toJSON(): string {
      return CHANNEL_MARKER + this.id;
    }
  }

  function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    let text: string;
    try {
      text = JSON.stringify({ token, cmd, args });
    } catch (error) {
      return Promise.reject(plainText(error));
    }
    return handler.postMessage(text).then(
      (reply) => JSON.parse(reply as string) as T,
      (error) => {
        throw plainText(error);
      },
    );
  }

  async function listen<T>(event: string, handle: (message: EventMessage<T>) => void): Promise<number> {
    const state = { active: true };
    const channel = new Channel<EventMessage<T>>();
    channel.onmessage = (message) => {
      if (state.active) handle(message);
    };
    const id = await invoke<number>("plugin:event|listen", { event, handler: channel });
    activeListeners.set(id, state);
    return id;
  }

  async function unlisten(event: string, eventId: number): Promise<void> {
    // Silenced at once: events already on their way are not handed to the handler any more.
    const state = activeListeners.get(eventId);
    if (state) state.active = false;
    activeListeners.delete(eventId);
    await invoke<null>("plugin:event|unlisten", { event, eventId });
  }

  function deliver(given: string, batch: string): boolean {
    if (given !== token) return false;
    for (const item of JSON.parse(batch) as BatchItem[]) {
      const channel = channels.get(item[1]);
      if (!channel) continue;
      if (item[0] === 0) channel.message(item[2], item[3]);
      else channel.end(item[2]);
    }
    return true;
  }

  return Object.freeze({ invoke, Channel, listen, unlisten, __deliver: deliver }) as QuelvarHost;
}
