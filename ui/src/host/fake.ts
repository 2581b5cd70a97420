// A fake host bridge of the real bridge's shape for unit tests: it records calls, answers per
// command as a test says, delivers channel messages by index (out of order when asked) and makes
// the host test true while installed.
import { CHANNEL_MARKER, type EventMessage, type HostChannel, type QuelvarHost } from "./bridge/host";

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** How a command answers: a function's return value resolves, a thrown value rejects. */
  answer(cmd: string, answer: Answer): void;
  /** The channel passed under an argument key of a recorded call. */
  channelOf(callIndex: number, key: string): FakeChannel;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  uninstall(): void;
}

export interface FakeChannel {
  id: number;
  /** Delivers the message with the given index; early ones are held back until their turn. */
  deliver(index: number, message: unknown): void;
  end(index: number): void;
  ended: boolean;
}

export function installFakeBridge(): FakeBridge {
  const answers = new Map<string, Answer>();
  const calls: FakeBridge["calls"] = [];
  const channels = new Map<number, FakeChannel>();
  const listeners = new Map<string, Map<number, (message: EventMessage) => void>>();
  let nextId = 1;

  class Channel<T = unknown> implements HostChannel<T> {
    readonly id = nextId++;
    onmessage: (message: T) => void = () => {};
    private next = 0;
    private held = new Map<number, { end: boolean; message?: unknown }>();
    private done = false;
    constructor() {
      const isDone = () => this.done;
      channels.set(this.id, {
        id: this.id,
        deliver: (index, message) => this.take(index, { end: false, message }),
        end: (index) => this.take(index, { end: true }),
        get ended() {
          return isDone();
        },
      });
    }
    private take(index: number, item: { end: boolean; message?: unknown }) {
      if (this.done) return;
      this.held.set(index, item);
      for (let ready = this.held.get(this.next); ready; ready = this.held.get(this.next)) {
        this.held.delete(this.next);
        this.next += 1;
        if (ready.end) {
          this.done = true;
          return;
        }
        this.onmessage(ready.message as T);
      }
    }
    toJSON() {
      return `${CHANNEL_MARKER}${this.id}`;
    }
  }

  const bridge: QuelvarHost = {
    async invoke<T>(cmd: string, args: Record<string, unknown> = {}) {
      calls.push({ cmd, args });
      const answer = answers.get(cmd);
      if (!answer) throw `Command ${cmd} not allowed by ACL`;
      return answer(args) as T;
    },
    Channel,
    async listen<T>(event: string, handler: (message: EventMessage<T>) => void) {
      const id = nextId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event)!.set(id, handler as (message: EventMessage) => void);
      return id;
    },
    async unlisten(event, id) {
      listeners.get(event)?.delete(id);
    },
    // Channel traffic comes through deliver() of the fake's channels instead.
    __deliver: () => false,
    __payload: () => false,
  };
  window.__QUELVAR_HOST__ = bridge;

  return {
    calls,
    answer: (cmd, answer) => void answers.set(cmd, answer),
    channelOf(callIndex, key) {
      const marker = JSON.parse(JSON.stringify(calls[callIndex].args[key])) as string;
      const channel = channels.get(Number(marker.slice(CHANNEL_MARKER.length)));
      if (!channel) throw new Error(`no channel under ${key} in call ${callIndex}`);
      return channel;
    },
    emit(event, payload) {
      for (const [id, handler] of listeners.get(event) ?? []) handler({ event, id, payload });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    uninstall() {
      delete window.__QUELVAR_HOST__;
    },
  };
}
