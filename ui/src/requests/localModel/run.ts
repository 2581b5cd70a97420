// One chat with the chosen local model whose answer follows a JSON schema, and the model list:
// inside the desktop program through the host's commands, in a browser page through the chain,
// asking again with the next answer format when the server refuses one.
import { callHost } from "../../host/commands";
import { isDesktopHost } from "../../host/host";
import type { LocalModelChat } from "../../host/records";
import { endpointUrl, isLocalAddress } from "./address";
import { browserChain, requireSuccess, type ChainAnswer } from "./chain";
import { localModelTexts as texts } from "./strings";

/** What a caller asks the model. */
export interface ModelPrompt {
  system: string;
  prompt: string;
  /** The text of the JSON schema the answer follows. */
  jsonSchema: string;
}

export interface ModelChoice {
  baseUrl: string;
  model: string;
}

const listLimitMs = 15_000;
const chatLimitMs = 300_000;

function stopReason(signal: AbortSignal): unknown {
  return signal.reason ?? new Error(texts.stopped);
}

/** Code point order, as the host sorts (UTF-16 order differs above U+FFFF). */
function byCodePoint(a: string, b: string): number {
  const x = [...a];
  const y = [...b];
  for (let i = 0; i < Math.min(x.length, y.length); i += 1) {
    const d = x[i].codePointAt(0)! - y[i].codePointAt(0)!;
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

/** The model ids a server at `base` offers, sorted; an address off this computer gives none. */
export async function listModels(base: string): Promise<string[]> {
  if (!isLocalAddress(base)) return [];
  if (isDesktopHost()) return callHost("local_model_list", { baseUrl: base });
  const answer = await browserChain({ method: "GET", url: endpointUrl(base, "models"), limitMs: listLimitMs });
  requireSuccess(answer);
  const data = typeof answer.json === "object" && answer.json !== null ? (answer.json as { data?: unknown }).data : undefined;
  if (!Array.isArray(data)) throw texts.noModelList;
  return data
    .map((entry) => (typeof entry === "object" && entry !== null ? (entry as { id?: unknown }).id : undefined))
    .filter((id): id is string => typeof id === "string")
    .sort(byCodePoint);
}

type ResponseFormat = Record<string, unknown> | undefined;

/** json_object, json_schema when the schema text is a JSON object, then none. */
function formatsFor(jsonSchema: string): ResponseFormat[] {
  const formats: ResponseFormat[] = [{ type: "json_object" }];
  let schema: unknown;
  try {
    schema = JSON.parse(jsonSchema);
  } catch {
    schema = undefined;
  }
  if (typeof schema === "object" && schema !== null && !Array.isArray(schema)) {
    formats.push({ type: "json_schema", json_schema: { name: "answer", schema } });
  }
  formats.push(undefined);
  return formats;
}

/** A 400 or 422 whose JSON body names the answer format; a body that is not JSON never is. */
export function refusesFormat(answer: ChainAnswer): boolean {
  if (answer.status !== 400 && answer.status !== 422) return false;
  if (answer.json === undefined) return false;
  return /response_format|json_schema|json_object/i.test(answer.text);
}

function contentOf(json: unknown): string {
  const choices = typeof json === "object" && json !== null ? (json as { choices?: unknown }).choices : undefined;
  const first: unknown = Array.isArray(choices) ? choices[0] : undefined;
  const message = typeof first === "object" && first !== null ? (first as { message?: unknown }).message : undefined;
  const content = typeof message === "object" && message !== null ? (message as { content?: unknown }).content : undefined;
  if (typeof content !== "string") throw texts.noMessage;
  return content;
}

async function chatInBrowser(settings: ModelChoice, ask: ModelPrompt, user: string): Promise<string> {
  const url = endpointUrl(settings.baseUrl, "chat/completions");
  let answer: ChainAnswer | undefined;
  for (const format of formatsFor(ask.jsonSchema)) {
    // Key order as the servers' own clients write it; a blank system message is still sent.
    const body: Record<string, unknown> = {
      messages: [
        { content: ask.system, role: "system" },
        { content: user, role: "user" },
      ],
      model: settings.model.trim(),
    };
    if (format) body.response_format = format;
    body.stream = false;
    body.temperature = 0.2;
    answer = await browserChain({ method: "POST", url, jsonBody: body, limitMs: chatLimitMs });
    if (!refusesFormat(answer)) break;
  }
  requireSuccess(answer!);
  return contentOf(answer!.json);
}

async function chat(settings: ModelChoice, ask: ModelPrompt): Promise<string> {
  const user = `${ask.prompt}\n\n${texts.schemaLead}\n${ask.jsonSchema}`;
  if (!isDesktopHost()) return chatInBrowser(settings, ask, user);
  const request: LocalModelChat = {
    baseUrl: settings.baseUrl,
    json: true,
    jsonSchema: ask.jsonSchema,
    model: settings.model,
    prompt: user,
    system: ask.system,
  };
  return (await callHost("local_model_chat", { request })).text;
}

/**
 * The model's answer text. Rejects with the refusal texts for an address off this computer or a
 * blank model, with the road's text when the call fails, and when `signal` aborts (a call already
 * made runs on to its own end).
 */
export async function runModel(settings: ModelChoice, ask: ModelPrompt, signal?: AbortSignal): Promise<string> {
  if (!isLocalAddress(settings.baseUrl)) throw texts.notLocal;
  if (settings.model.trim() === "") throw texts.noModel;
  if (signal?.aborted) throw stopReason(signal);
  const call = chat(settings, ask);
  if (!signal) return call;
  return new Promise<string>((resolve, reject) => {
    const stop = () => reject(stopReason(signal));
    signal.addEventListener("abort", stop, { once: true });
    call.then(resolve, reject).finally(() => signal.removeEventListener("abort", stop));
  });
}
