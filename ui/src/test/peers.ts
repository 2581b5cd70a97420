// Peers under tests/peers as child processes for unit tests (port 0, "PORT n" read), steered
// through their control routes, and a sender over Node's HTTP client that keeps repeated
// response headers apart, as the host's road does.
import { spawn } from "node:child_process";
import { request } from "node:http";
import { resolve } from "node:path";
import { EventStreamParser, isEventStreamType } from "../requests/roads/sse";
import type { SendInput, SendResult, Sender, SseEvent, StreamOptions } from "../requests/roads/types";

export interface ScriptedPeer<Entry> {
  url: string;
  port: number;
  script(patch: Record<string, unknown>): Promise<void>;
  reset(): Promise<void>;
  log(): Promise<Entry[]>;
  stop(): Promise<void>;
}

// Tests run from ui/ (npm --prefix ui test).
const peers = resolve(process.cwd(), "..", "tests", "peers");

export async function startScriptedPeer<Entry>(file: string): Promise<ScriptedPeer<Entry>> {
  const child = spawn(process.execPath, [resolve(peers, file)], { stdio: ["pipe", "pipe", "inherit"] });
  const port = await new Promise<number>((done, fail) => {
    let text = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const match = /PORT (\d+)/.exec(text);
      if (match) done(Number(match[1]));
    });
    child.once("exit", (code) => fail(new Error(`${file} stopped with ${code}`)));
  });
  const url = `http://127.0.0.1:${port}`;
  const post = async (route: string, body: unknown) => {
    const res = await fetch(`${url}/${route}`, { method: "POST", body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`${file} ${route}: ${res.status}`);
  };
  return {
    url,
    port,
    script: (patch) => post("__script", patch),
    reset: () => post("__reset", {}),
    log: async () => (await (await fetch(`${url}/__log`)).json()) as Entry[],
    stop: () =>
      new Promise<void>((done) => {
        child.once("exit", () => done());
        child.stdin!.end();
      }),
  };
}

/** One HTTP exchange over Node's client; redirects are never followed. */
export const nodeSender: Sender = (input: SendInput) =>
  new Promise<SendResult>((done, fail) => {
    const started = performance.now();
    // Repeated names become one list, which Node sends as separate lines.
    const headers: Record<string, string[]> = {};
    for (const h of input.headers) (headers[h.name] ??= []).push(h.value);
    const req = request(input.url, { method: input.method, headers }, (res) => {
      const chunks: Buffer[] = [];
      res.on("data", (chunk: Buffer) => chunks.push(chunk));
      res.on("end", () => {
        const headers = [];
        for (let i = 0; i < res.rawHeaders.length; i += 2) headers.push({ name: res.rawHeaders[i], value: res.rawHeaders[i + 1] });
        done({
          body: new Uint8Array(Buffer.concat(chunks)),
          durationMs: performance.now() - started,
          headers,
          status: `${res.statusCode} ${res.statusMessage}`,
          statusCode: res.statusCode ?? 0,
          truncated: false,
          sentVia: "local",
        });
      });
    });
    req.on("error", fail);
    req.end(Buffer.from(input.body));
  });

/**
 * Node's client with the host's stream rules: an event stream's events are handed on as they
 * arrive, and a stop ends it with what came (`streamStopped`); any other stop fails the call.
 */
export const nodeStreamSender: Sender = (input: SendInput, stream?: StreamOptions) =>
  new Promise<SendResult>((done, fail) => {
    const started = performance.now();
    const headers: Record<string, string[]> = {};
    for (const h of input.headers) (headers[h.name] ??= []).push(h.value);
    const req = request(input.url, { method: input.method, headers }, (res) => {
      const chunks: Buffer[] = [];
      const eventStream = isEventStreamType(res.headers["content-type"]);
      const parser = new EventStreamParser();
      const events: SseEvent[] = [];
      const answer = (stopped: boolean): SendResult => {
        const list = [];
        for (let i = 0; i < res.rawHeaders.length; i += 2) list.push({ name: res.rawHeaders[i], value: res.rawHeaders[i + 1] });
        return {
          body: new Uint8Array(Buffer.concat(chunks)),
          durationMs: performance.now() - started,
          headers: list,
          status: `${res.statusCode} ${res.statusMessage}`,
          statusCode: res.statusCode ?? 0,
          truncated: false,
          sentVia: "local",
          ...(eventStream ? { sseEvents: events, streamStopped: stopped } : {}),
        };
      };
      const onAbort = () => {
        if (!eventStream) return;
        req.destroy();
        done(answer(true));
      };
      stream?.signal?.addEventListener("abort", onAbort, { once: true });
      res.on("data", (chunk: Buffer) => {
        chunks.push(chunk);
        if (!eventStream) return;
        const atMs = performance.now() - started;
        const more = parser.push(new Uint8Array(chunk)).map((e) => ({ ...e, atMs }));
        if (more.length > 0) {
          events.push(...more);
          stream?.onEvents?.(more);
        }
      });
      res.on("end", () => done(answer(false)));
    });
    stream?.signal?.addEventListener("abort", () => {
      if (!req.destroyed) req.destroy(new Error("The request was cancelled"));
    });
    req.on("error", fail);
    req.end(Buffer.from(input.body));
  });
