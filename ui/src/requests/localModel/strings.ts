// The local AI model client's user-facing texts: runtime labels, the refusals of a run, the
// failures of the browser's roads to the model server, and the model picker's labels.

export const runtimeLabels = {
  ollama: "Ollama",
  lmstudio: "LM Studio",
  custom: "Other (OpenAI-compatible)",
} as const;

export const localModelTexts = {
  notLocal: "Local models must run on this computer (localhost or 127.0.0.1).",
  noModel: "Pick a local model first.",
  stopped: "The model call was stopped.",
  schemaLead: "Answer with one JSON object that follows this JSON schema, and nothing else:",
  noModelList: "This address answered, but not like an OpenAI-compatible model server (no model list at /models).",
  noMessage: "The local model's answer has no message.",
  unreachable:
    "Could not reach the local model from this page. Open Quelvar Desktop or install the Quelvar browser extension (then reload this page) so the app reaches the model through it, or allow this page in the model server (for Ollama, set OLLAMA_ORIGINS).",
  tooSlow: "The local model took too long to answer.",
  requestFailed: "request failed",
  refused: (message: string) =>
    `The local model server refused the request (403): ${message}. For Ollama, use Quelvar Desktop or an up-to-date browser extension, or set OLLAMA_ORIGINS.`,
  answered: (status: number, message: string) => `The local model answered ${status}: ${message}`,
  notAvailableHere: "A local model is not available here. Use Cloud.",
};

export const pickerTexts = {
  runtime: "Runtime",
  address: "Address",
  model: "Model",
  loading: "Loading models…",
  noServer: "No local model server answered at this address.",
};
