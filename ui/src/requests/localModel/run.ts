// One chat with the chosen local model whose answer follows a JSON schema: inside the desktop
// program through the host's local_model_chat command.
import { callHost } from "../../host/commands";
import type { LocalModelChat } from "../../host/records";
import { isLocalAddress } from "./address";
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

function stopReason(signal: AbortSignal): unknown {
  return signal.reason ?? new Error(texts.stopped);
}

/**
 * The model's answer text. Rejects with the refusal texts for an address off this computer or a
 * blank model, with the host's text when the call fails, and when `signal` aborts (the host's call
 * itself runs on to its own end).
 */
export async function runModel(settings: ModelChoice, ask: ModelPrompt, signal?: AbortSignal): Promise<string> {
  if (!isLocalAddress(settings.baseUrl)) throw texts.notLocal;
  if (settings.model.trim() === "") throw texts.noModel;
  const request: LocalModelChat = {
    baseUrl: settings.baseUrl,
    json: true,
    jsonSchema: ask.jsonSchema,
    model: settings.model,
    prompt: `${ask.prompt}\n\n${texts.schemaLead}\n${ask.jsonSchema}`,
    system: ask.system,
  };
  if (signal?.aborted) throw stopReason(signal);
  const call = callHost("local_model_chat", { request });
  if (!signal) return (await call).text;
  return new Promise<string>((resolve, reject) => {
    const stop = () => reject(stopReason(signal));
    signal.addEventListener("abort", stop, { once: true });
    call.then((answer) => resolve(answer.text), reject).finally(() => signal.removeEventListener("abort", stop));
  });
}
