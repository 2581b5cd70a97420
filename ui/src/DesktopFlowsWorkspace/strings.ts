// The flows workspace's user-facing texts: the AI drafting panel's modes, steps and failures.

export const flowDraftTexts = {
  title: "Build with AI",
  modes: {
    cloud: { label: "Cloud", text: "Uses the model your Quelvar server is set up with (Claude or ChatGPT)." },
    local: { label: "Local", text: "Runs on a model on this computer (Ollama or LM Studio). The server only writes the prompt and checks the answer." },
    hybrid: { label: "Hybrid", text: "Your local model asks the questions; the cloud model builds the draft." },
  },
  modeLegend: "Mode",
  describe: "Describe the flow",
  describeHint: "What should the flow do, and when?",
  plan: "Plan",
  planning: "Planning…",
  questionsLead: "A few questions before the draft:",
  answer: "Your answer",
  build: "Build draft",
  skip: "Skip questions",
  back: "Back",
  building: "Drafting the flow…",
  drafted: "The draft is ready in the editor.",
  again: "Draft another",
  noDraft: "The model could not draft a flow. Try describing it differently.",
  planFallback: "Could not plan the flow.",
  buildFallback: "Could not draft the flow.",
  planFailed: "Planning failed.",
  buildFailed: "The draft failed.",
  notSetUp: "AI is not set up on this server, so the cloud model can't build drafts. Choose Local to use a model on this computer.",
};
