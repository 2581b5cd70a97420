// One call to a model server from a browser page: the extension and the local agent in the order
// the send preference gives, then the page's own fetch; never the product's server, which cannot
// reach a model on this computer.
import { desktopAgent } from "../roads/desktop";
import { extensionStatus, sendExtension } from "../roads/extension";
import { webPreference } from "../roads/prefs";
import type { SendInput } from "../roads/types";
import { localModelTexts as texts } from "./strings";

export interface ChainCall {
  method: "GET" | "POST";
  url: string;
  /** Sent as UTF-8 JSON with "Content-Type: application/json". */
  jsonBody?: unknown;
  limitMs: number;
}

export interface ChainAnswer {
  status: number;
  /** The body parsed as JSON; undefined when it does not parse. */
  json: unknown;
  /** The body as text, for the refusal test. */
  text: string;
}

interface Road {
  available(): Promise<boolean>;
  send(input: SendInput): Promise<{ statusCode: number; body: Uint8Array }>;
}

const agentRoad: Road = {
  available: async () => (await desktopAgent().status()).available,
  send: (input) => desktopAgent().execute(input),
};

const extensionRoad: Road = {
  available: async () => (await extensionStatus()).available,
  send: (input) => sendExtension(input),
};

function isUnavailable(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "unavailable";
}

function answerOf(status: number, text: string): ChainAnswer {
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status, json, text };
}

async function pageFetch(call: ChainCall, body: string | undefined): Promise<ChainAnswer> {
  const stop = new AbortController();
  let late = false;
  const timer = setTimeout(() => {
    late = true;
    stop.abort();
  }, call.limitMs);
  try {
    const response = await fetch(call.url, {
      method: call.method,
      body,
      headers: body === undefined ? undefined : { "Content-Type": "application/json" },
      signal: stop.signal,
    });
    return answerOf(response.status, await response.text());
  } catch {
    throw late ? texts.tooSlow : texts.unreachable;
  } finally {
    clearTimeout(timer);
  }
}

/** The status and body of one call; rejects with the road's own failure or the page's texts. */
export async function browserChain(call: ChainCall): Promise<ChainAnswer> {
  const body = call.jsonBody === undefined ? undefined : JSON.stringify(call.jsonBody);
  const input: SendInput = {
    method: call.method,
    url: call.url,
    headers: body === undefined ? [] : [{ name: "Content-Type", value: "application/json" }],
    body: new TextEncoder().encode(body ?? ""),
    timeoutMs: call.limitMs,
    disableRedirects: true,
    skipTlsVerification: false,
  };
  const roads = webPreference() === "extension" ? [extensionRoad, agentRoad] : [agentRoad, extensionRoad];
  for (const road of roads) {
    if (!(await road.available())) continue;
    try {
      const sent = await road.send(input);
      return answerOf(sent.statusCode, new TextDecoder().decode(sent.body));
    } catch (error) {
      if (isUnavailable(error)) continue;
      throw error;
    }
  }
  return pageFetch(call, body);
}

/** The message of a failing answer's body: `error` as text, else `error.message`, else a stock word. */
function failureMessage(json: unknown): string {
  const error = typeof json === "object" && json !== null ? (json as { error?: unknown }).error : undefined;
  if (typeof error === "string") return error;
  const message = typeof error === "object" && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === "string" ? message : texts.requestFailed;
}

/** Rejects an answer outside 200 to 299 with its sentence. */
export function requireSuccess(answer: ChainAnswer): void {
  if (answer.status >= 200 && answer.status <= 299) return;
  const message = failureMessage(answer.json);
  throw answer.status === 403 ? texts.refused(message) : texts.answered(answer.status, message);
}
