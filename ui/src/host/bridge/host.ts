// The host object the injected script installs as window.__QUELVAR_HOST__: invoke, Channel,
// listen and unlisten over the script message handler, and the delivery entry the native side
// calls (only with the launch token) for channel traffic. Large replies and messages come apart
// from the traffic that names them: the page extension hands their text over (__payload).
import { OrderedDelivery } from "./ordered";

export const CHANNEL_MARKER = "__QUELVAR_CHANNEL__:";
// A reply that is not JSON text but the id of a payload (JSON never starts with "_").
export const PAYLOAD_MARKER = "__QUELVAR_PAYLOAD__:";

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
  /** The page extension's hand-over of a payload's text; null when the host's memory was unreadable. */
  __payload(token: string, id: string, text: string | null): boolean;
}

// One batch item: [0, channel, index, message], [1, channel, count] or [2, channel, index,
// payload id].
type BatchItem = [0, string, number, unknown] | [1, string, number] | [2, string, number, string];

function plainText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// Reported the way the page reports errors, without stopping what follows.
function report(error: unknown): void {
  queueMicrotask(() => {
    throw error;
  });
}

export function createHost(handler: MessagePoster, token: string): QuelvarHost {
  const channels = new Map<string, OrderedDelivery<unknown>>();
  const activeListeners = new Map<number, { active: boolean }>();
  // Ids start at a random point per page, so traffic still on its way to a page that was
  // reloaded cannot reach the new page's channels.
  let nextChannel = 1 + Math.floor(Math.random() * 2 ** 40);
  // Payload texts by id: handed over by the page extension, named by a reply or a batch item,
  // in either order.
  const arrived = new Map<string, string | null>();
  const waiting = new Map<string, (text: string | null) => void>();
  function payloadText(id: string): Promise<string> {
    return new Promise((resolve, reject) => {
      const settle = (text: string | null) =>
        text === null ? reject(new Error(`The host's payload ${id} could not be read`)) : resolve(text);
      if (arrived.has(id)) {
        const text = arrived.get(id) ?? null;
        arrived.delete(id);
        settle(text);
      } else {
        waiting.set(id, settle);
      }
    });
  }
  function payload(given: string, id: string, text: string | null): boolean {
    if (given !== token) return false;
    const settle = waiting.get(id);
    if (settle) {
      waiting.delete(id);
      settle(text);
    } else {
      arrived.set(id, text);
    }
    return true;
  }
  // What arrives from the host is handed on in arrival order. While a payload is being read,
  // what came after it (replies and messages of any channel) waits in this chain behind it.
  let reading = 0;
  let tail: Promise<void> = Promise.resolve();
  function inOrder(step: () => void): void {
    if (reading === 0) {
      step();
      return;
    }
    tail = tail.then(step).catch(report);
  }
  function afterPayload(id: string, use: (text: string) => void, failed: (error: unknown) => void): void {
    const text = payloadText(id); // taken when it comes, handed on in its turn
    text.catch(() => {}); // its failure is handled in the chain
    reading += 1;
    tail = tail
      .then(() => text)
      .then(use)
      .catch(failed)
      .finally(() => {
        reading -= 1;
      });
  }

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
      (reply) =>
        new Promise<T>((resolve, reject) => {
          const answer = reply as string;
          if (answer.startsWith(PAYLOAD_MARKER)) {
            const id = answer.slice(PAYLOAD_MARKER.length);
            afterPayload(id, (payload) => resolve(JSON.parse(payload) as T), (error) => reject(plainText(error)));
            return;
          }
          inOrder(() => {
            try {
              resolve(JSON.parse(answer) as T);
            } catch (error) {
              reject(error);
            }
          });
        }),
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
      if (item[0] === 2) {
        // Taken even for a channel that is gone, so its text is not kept.
        const index = item[2];
        afterPayload(item[3], (payload) => channel?.message(index, JSON.parse(payload)), (error) => {
          // What follows in the channel still comes; the lost message is reported.
          channel?.skip(index);
          report(error);
        });
        continue;
      }
      if (!channel) continue;
      if (item[0] === 0) {
        const [, , index, message] = item;
        inOrder(() => channel.message(index, message));
      } else {
        const count = item[2];
        inOrder(() => channel.end(count));
      }
    }
    return true;
  }

  return Object.freeze({ invoke, Channel, listen, unlisten, __deliver: deliver, __payload: payload }) as QuelvarHost;
}
