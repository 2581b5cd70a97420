// The local AI model client's user-facing texts: runtime labels and the refusals of a run.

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
};
