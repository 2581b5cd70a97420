// Every user-facing text of the Flows workspace: the flow model's defaults, the backup file's
// refusals, the tree action, the saved connections and the Google sign-in.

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
