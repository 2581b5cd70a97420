// Every user-facing text of the Flows workspace: the flow model's defaults, the backup file's
// refusals, the tree action, the saved connections, the Google sign-in and the AI drafting panel.

export const modelTexts = {
  untitled: "Untitled Flow",
  untitledNumbered: (n: number) => `Untitled Flow ${n}`,
  defaultDescription: "User request flow.",
  groupLabel: "Group",
  published: "Published",
  notPublished: "Not published yet",
  neverRun: "Never",
  noTrigger: "No trigger",
  saved: (when: string) => `Saved ${when}`,
  savedUndated: "Saved",
};

export const fromCollectionTexts = {
  defaultName: "New flow",
  startName: "Start",
  startDescription: "Manual run",
  requestNumbered: (n: number) => `Request ${n}`,
};

export const backupTexts = {
  noFlow: "No valid Quelvar flow was found in this file.",
  template: "This is a flow template file, not a flows backup. Template files cannot be uploaded yet: start the flow from Flows → Templates.",
  otherKind: (words: string) => `This is a ${words} file, not a flows backup.`,
  newer: (version: number) => `This backup was made by a newer Quelvar (format ${version}). Update the app, then import it again.`,
  importedName: "Imported Flow",
  importedTag: "imported",
  droppedConnection: (flow: string) => `“${flow}”: a connection to a missing step was dropped.`,
};

export const treeActionTexts = {
  label: "Create flow",
  noRequests: "There are no HTTP or GraphQL requests here to put in a flow.",
  needsServer: "Flows need a workspace synced to the server.",
  created: (name: string, steps: number) => `Created flow "${name}" with ${steps} step(s).`,
  failed: "Could not create the flow.",
  notReturned: "The server did not return the saved flow.",
};

export const viewTexts = {
  toolbar: "Flows toolbar",
  savedConnections: "Saved connections",
};

export const connectionTexts = {
  dialogTitle: "Saved connections",
  intro: "Databases, brokers, APIs, mail and chat accounts of this workspace. Secrets are saved encrypted and never shown again.",
  empty: "No saved connections yet.",
  needsServer: "Saved connections need a workspace synced to the server.",
  newConnection: "New connection",
  editConnection: "Edit connection",
  edit: (entry: string) => `Edit ${entry}`,
  kind: "Kind",
  name: "Name",
  add: "Add connection",
  save: "Save connection",
  cancel: "Cancel",
  close: "Close",
  delete: "Delete",
  deleteTitle: (name: string) => `Delete the connection “${name}”?`,
  deleteQuestion: "Steps that use it will fail until they pick another one.",
  deleteNo: "No",
  unchanged: "Unchanged",
  cloudNote: "Quelvar Cloud connects from the internet, so it refuses private and local addresses.",
  loadFailed: "Could not load saved connections.",
  saveFailed: "Could not save the connection.",
  notReturned: "The server did not return the saved connection.",
  deleteFailed: "Could not delete the connection.",
  saved: (name: string) => `Saved “${name}”.`,
  deleted: (name: string) => `Deleted “${name}”.`,
  gmailShortcut: "Fill in Gmail's SMTP server",
  gmailNote: "Use your Gmail address as the username and an app password, not your Google password.",
};

export const optionTexts = {
  tls: [
    ["", "Automatic (STARTTLS, or TLS on port 465)"],
    ["starttls", "STARTTLS (port 587)"],
    ["tls", "TLS from the start (port 465)"],
    ["none", "None (relay without sign-in only)"],
  ],
  auth: [
    ["", "From the filled fields"],
    ["bearer", "Bearer token"],
    ["basic", "Username and password (Basic)"],
    ["apikey", "API key header"],
    ["none", "None"],
  ],
  sasl: [
    ["", "None"],
    ["plain", "PLAIN"],
    ["scram-sha-256", "SCRAM-SHA-256"],
    ["scram-sha-512", "SCRAM-SHA-512"],
  ],
} as const;

export const pickerTexts = {
  label: "Saved connection",
  inStep: "Enter it in this step",
  missing: "Missing connection: pick another one",
  chosenNote: "Saved encrypted in the workspace. The step uses its URL and credentials, so those fields are hidden.",
  noneNote: "Save a database, broker or account once and pick it in every flow of this workspace.",
  outside: "This step uses a saved connection. Sign in to the workspace to change it.",
  newConnection: "New connection",
};

export const gmailTexts = {
  signIn: "Sign in with Google",
  unavailable: "Sign in with Google is not available on this server. Use an Email (SMTP) connection with a Gmail app password.",
  nameFirst: "Name the connection first.",
  clientId: "Google client ID",
  clientSecret: "Google client secret",
  keepSecret: "Saved. Leave empty to keep it",
  ownClientRequired: "This server has no Google client of its own: enter your client's ID and secret.",
  ownClientOptional: "Optional: use your own Google client instead of the server's.",
  redirect: "Add this redirect address to your Google client:",
  clientNeeded: "Enter your Google client ID and secret.",
  startFailed: "Could not start Sign in with Google.",
  checkFailed: "Could not check the Google sign-in.",
  waiting: "Finish signing in with Google in your browser. Waiting…",
  stop: "Stop",
  stopped: "Stopped waiting for the Google sign-in.",
  failed: "Gmail was not connected.",
  expired: "The sign-in link expired. Try again.",
  connected: (email: string) => (email !== "" ? `Gmail connected as ${email}.` : "Gmail connected."),
};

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
