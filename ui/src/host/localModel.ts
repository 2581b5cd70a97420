// The host's local model command, typed: one chat completion with a model server on this
// computer, asked for a JSON answer that follows a schema.
import { invoke } from "./host";

/** The host's record of one chat; `system` is left out of the request when blank. */
export interface LocalModelChat {
  baseUrl: string;
  model: string;
  system: string;
  prompt: string;
  json: boolean;
  jsonSchema: string;
}

export interface LocalModelAnswer {
  text: string;
  model: string;
}

/** Resolves with the model's answer; rejects with the host's sentence. */
export function localModelChat(request: LocalModelChat): Promise<LocalModelAnswer> {
  return invoke<LocalModelAnswer>("local_model_chat", { request });
}
