// The Collections workspace's texts: the route problems and the request redirect, the tree,
// creating, renaming, moving and deleting, saving with its merge and conflict dialog, History, Trash,
// the error record, and the collaboration: live changes, presence, sharing, comments, restored
// drafts, the diagnostics drawer and the shortcuts.
import { countOf } from "../shell/strings";

export const texts = {
  openingRequest: "Opening request...",
  problems: {
    noAccessLabel: "No access",
    notFoundLabel: "Not found",
    action: "Open my collections",
    "no-access": {
      title: "You do not have access to this workspace",
      description:
        "This workspace does not exist, or you are not a member of it. Ask its owner to invite you, or switch to another workspace.",
    },
    "request-not-found": {
      title: "Request not found",
      description: "The request may have been deleted, or it is in a workspace you cannot open.",
    },
    "page-not-found": {
      title: "Page not found",
      description: "There is nothing at this address. Check the link, or open your collections.",
    },
  },
} as const;

export type ItemKind = "collection" | "folder" | "request";

export const treeTexts = {
  ready: "Ready.",
  searchLabel: "Search collections",
  searchPlaceholder: "Search",
  filterLabel: "Show",
  filters: { all: "All", dirty: "Unsaved", http: "HTTP", realtime: "Realtime" },
  nameFieldLabel: "New collection name",
  nameFieldPlaceholder: "Collection name",
  newCollection: "New collection",
  trash: "Trash",
  nothingFound: "No collections, folders, or requests found.",
  actionsFor: (name: string) => `Actions for ${name}`,
  expand: (name: string) => `Expand ${name}`,
  collapse: (name: string) => `Collapse ${name}`,
  unsaved: "Unsaved changes",
  requestCount: (n: number) => countOf(n, "request", "requests"),
  treeLabel: "Collections tree",
  loading: "Loading collections…",
} as const;

export const openTexts = {
  notFound: (kind: string) =>
    `This ${kind} may have been deleted, or it belongs to a workspace you are not in. Switch workspace if the link came from a teammate.`,
  openCollections: "Open collections",
  shared: (kind: ItemKind, name: string) => `Opened shared ${kind} ${name}.`,
} as const;

export const createTexts = {
  defaultCollectionName: "New collection",
  collectionCreated: "Collection created.",
  defaultFolderName: "New folder",
  folderCreated: "Folder created.",
  draftOpened: (protocol: string) => `${protocol} draft opened. It is not saved in the request tree yet.`,
  draftCreated: (name: string) => `${name} draft created. Save it to add it to the request tree.`,
  newRequest: "New request",
  duplicateKey: "duplicate key",
  duplicateConstraint: "collections_org_name_key",
  workspaceNotCreated: "Backend workspace was not created.",
  organizationRequired: "Organization id is required.",
  defaultWorkspaceName: "New workspace",
} as const;

export const renameTexts = {
  title: (kind: ItemKind) => `Rename ${kind}`,
  description: "Update name",
  field: "Name",
  cancel: "Cancel",
  confirm: "Rename",
} as const;

export const deleteTexts = {
  title: (kind: ItemKind) => `Delete ${kind}`,
  question: (name: string) => `Delete "${name}"?`,
  cancel: "Cancel",
  confirm: "Delete",
  explanation: {
    collection: "The collection moves to Trash with all its folders and requests. Trash keeps it for 30 days.",
    folder:
      "The folder and its sub-folders move to Trash. Requests inside move to the top of the collection; restoring the folder puts them back. Trash keeps it for 30 days.",
    request: "The request moves to Trash, where it can be restored for 30 days.",
  } as Record<ItemKind, string>,
  done: { collection: "Collection moved to Trash.", folder: "Folder moved to Trash.", request: "Request moved to Trash." } as Record<ItemKind, string>,
} as const;

export const moveTexts = {
  noItem: "Drag a request or folder onto a folder or collection.",
  requestNotFound: "Request was not found in the current tree.",
  requestAlreadyThere: "Request is already in this location.",
  intoItself: "Cannot move a folder into itself.",
  folderAlreadyThere: "Folder is already in this location.",
  requestMoved: "Request moved.",
  folderMoved: "Folder moved.",
  outside: "Drop requests or folders onto a folder or collection.",
} as const;

export const actionTexts = {
  run: "Run",
  rename: "Rename",
  "new-request": "New request",
  "new-folder": "New folder",
  duplicate: "Duplicate",
  share: "Share",
  settings: "Settings",
  delete: "Delete",
} as Record<string, string>;

export const saveTexts = {
  save: "Save",
  saving: "Saving…",
  saved: "Request saved.",
  merged: (name: string, labels: string) => `Merged with ${name}'s changes (${labels}).`,
  changedMeanwhile: (name: string) => `${name} changed this request at the same time.`,
  someone: "Someone",
  failed: "Save request failed",
  methodLabel: "Method",
  urlLabel: "URL",
  urlPlaceholder: "Enter a URL",
  more: "…",
} as const;

export const conflictTexts = {
  title: "Changed elsewhere",
  heading: (name: string, requestName: string) => `${name} changed “${requestName}” at the same time`,
  explanation: (n: number) => `Everything else was merged. Choose a version for ${n === 1 ? "this field" : `these ${n} fields`}, then save.`,
  wholeRequest: "Whole request",
  yours: "Yours",
  removed: "(removed)",
  empty: "(empty)",
  reload: "Reload theirs",
  reloaded: (name: string) => `Loaded ${name}'s version.`,
  keepMine: "Keep all mine",
  saveMerged: "Save merged",
  chooseMore: (n: number) => `Choose ${n} more`,
  close: "Close",
} as const;

export const updateTexts = {
  conflict: (name: string, kind: "collection" | "folder", labels: string) =>
    `${name} changed this ${kind} at the same time (${labels}). It now shows their version; make your change again.`,
  collectionUpdated: "Collection updated.",
  folderUpdated: "Folder updated.",
} as const;

/** Labels of a request's (or a collection's or folder's) fields in messages, dialogs and History. */
export const fieldLabels = {
  name: "Name",
  method: "Method",
  url: "URL",
  protocol: "Protocol",
  body: "Body",
  docs: "Docs",
  description: "Description",
  location: "Location",
  position: "Position",
  sections: { http: "HTTP settings", grpc: "gRPC settings", graphql: "GraphQL settings" } as Record<string, string>,
  scripts: "Scripts",
  authorization: "Authorization",
  variables: "Variables",
  other: (key: string) => `Settings › ${key}`,
} as const;

export const timeTexts = {
  justNow: "just now",
  minutes: (n: number) => `${n} min ago`,
  hours: (n: number) => `${n} h ago`,
} as const;

export const historyTexts = {
  title: "History",
  open: "History",
  older: "Older versions",
  someone: "Someone",
  current: " · current",
  version: (n: bigint | number) => `v${n}`,
  fromTrash: "Restored from Trash",
  restoredVersion: (n: bigint | number) => `Restored version ${n}`,
  changed: (fields: string) => `Changed ${fields}`,
  andMore: (n: number) => ` and ${n} more`,
  created: "Created",
  saved: "Saved",
  compare: "Compare",
  compared: (n: bigint | number) => `Version ${n} compared with the current version`,
  same: "Same content as the current version.",
  restore: "Restore",
  restored: (n: bigint | number) => `Restored an earlier version (now version ${n}).`,
  restoredFlash: (n: bigint | number) => `Restored an earlier version (now version ${n}). The replaced version stays in History.`,
  unsavedWarning: "You have unsaved changes; restoring replaces the saved version, not your draft.",
  empty: "No history yet. Versions are kept from the next save on.",
  loadFailed: "Could not load the history.",
  versionFailed: "Could not load that version.",
  restoreFailed: "Could not restore that version.",
  close: "Close",
} as const;

export const trashTexts = {
  title: "Trash",
  intro: "Deleted collections, folders and requests stay here for 30 days. Restoring puts them back where they were.",
  holds: (n: number) => (n <= 0 ? "empty" : `with ${countOf(n, "folder or request", "folders and requests")}`),
  inCollection: (name: string) => `in ${name}`,
  deletedBy: (name: string, when: string, days: number) =>
    `Deleted by ${name} ${when} · deleted for good ${days <= 1 ? "within a day" : `in ${days} days`}`,
  restore: "Restore",
  restored: (kind: string, name: string) => `Restored ${kind} “${name}”.`,
  relocated: " Its folder no longer exists, so it is at the top of the collection.",
  deleteForGood: "Delete for good",
  confirmDelete: "Delete for good? This cannot be undone.",
  keep: "Keep",
  empty: "The trash is empty.",
  loadFailed: "Could not load the trash.",
  restoreFailed: "Could not restore it.",
  deleteFailed: "Could not delete it.",
  close: "Close",
} as const;

/** What each failed server operation is reported as, with its code. */
export const operationTexts = {
  save: ["Save request failed", "REQ-SAVE"],
  deleteRequest: ["Delete request failed", "REQ-DELETE"],
  createCollection: ["Create collection failed", "REQ-COLLECTION-CREATE"],
  updateCollection: ["Update collection failed", "REQ-COLLECTION-UPDATE"],
  deleteCollection: ["Delete collection failed", "REQ-COLLECTION-DELETE"],
  createFolder: ["Create folder failed", "REQ-FOLDER-CREATE"],
  updateFolder: ["Update folder failed", "REQ-FOLDER-UPDATE"],
  deleteFolder: ["Delete folder failed", "REQ-FOLDER-DELETE"],
  moveRequest: ["Move request failed", "REQ-TREE-MOVE-REQUEST"],
  moveFolder: ["Move folder failed", "REQ-TREE-MOVE-FOLDER"],
  restoreTrash: ["Restore failed", "REQ-TRASH-RESTORE"],
  ensureWorkspace: ["Backend workspace was not created.", "REQ-WORKSPACE-ENSURE"],
  loadTree: ["Loading collections failed", "MOVRANE-RPC"],
} as const satisfies Record<string, readonly [string, string]>;

export const issueTexts = {
  backend: "Backend",
  issueSource: "Quelvar backend",
  authSession:
    "The backend rejected the request because the desktop app has no valid JWT session. Sign in again or run the local backend with MOVRANE_DEV_AUTH_BYPASS=true while developing.",
  cloudUnreachable: (address: string, statusPage: string) =>
    `Quelvar cannot reach its server at ${address}. Check ${statusPage} for outages and your network connection, then retry the operation.`,
  backendUnreachable: (address: string) =>
    `The desktop app cannot reach the Quelvar backend at ${address}. Start Postgres and the backend, check VITE_MOVRANE_API_BASE_URL, then retry the operation.`,
  permissionDenied: "The backend denied this operation. Check your organization role or sign in again after permissions were changed.",
  duplicateName: "A collection with this name already exists in the current organization. Choose another name or use the generated unique name.",
  notAvailable: "The frontend called a Quelvar RPC method that the running backend does not expose. Restart the backend after the latest code changes.",
  otherFailure: "The operation failed. Check the detailed backend message below and retry after fixing the cause.",
} as const;

export const liveTexts = {
  deletedBy: (name: string) => `Deleted by ${name}.`,
  restore: "Restore",
  notInTrash: "This request is no longer in the trash.",
  restoreFailed: "Restore request failed",
} as const;

export const presenceTexts = {
  someone: "Someone",
  editing: (names: readonly string[]) => `${names.join(", ")} ${names.length === 1 ? "is" : "are"} editing this request`,
  open: (names: readonly string[]) => `${names.join(", ")} ${names.length === 1 ? "has" : "have"} this request open`,
  hint: (name: string, state: "editing" | "viewing", client: string) => `${name} is ${state} this (${client})`,
  more: (n: number) => `+${n}`,
  label: "Others on this request",
} as const;

export const shareTexts = {
  title: (kind: string) => `Share ${kind}`,
  link: "Link",
  embed: "Embed code",
  copy: "Copy",
  copied: (what: string) => `${what} copied.`,
  copyFailed: "Copy failed. Select the text manually.",
  creating: "Creating the share link...",
  failed: "Share link could not be created.",
  publicSentence: "Anyone with this link can view this read-only request. Secrets are masked.",
  signInSentence: "Viewers sign in inside the frame and must have access to the shared workspace.",
  close: "Close",
} as const;

export const commentTexts = {
  title: "Comments",
  button: (open: number) => (open > 0 ? `Comments ${open}` : "Comments"),
  blank: "Write something first.",
  tooLong: "A comment can be up to 5000 characters.",
  currentVersion: "on the current version",
  onVersion: (n: bigint | number) => `on version ${n}`,
  edited: "edited",
  loadFailed: "Could not load the comments.",
  postFailed: "Could not post the comment.",
  changeFailed: "Could not change the thread.",
  placeholder: "Write a comment",
  replyPlaceholder: "Write a reply",
  post: "Post",
  reply: "Reply",
  edit: "Edit",
  save: "Save",
  cancel: "Cancel",
  delete: "Delete",
  resolve: "Resolve",
  reopen: "Reopen",
  showResolved: "Show resolved threads",
  empty: "No comments yet.",
  loading: "Loading comments...",
  close: "Close",
  hint: (mod: string) => `${mod} Enter posts`,
} as const;

export const unsavedTexts = {
  restored: (n: number) => (n === 1 ? "Restored 1 unsaved request from your last session." : `Restored ${n} unsaved requests from your last session.`),
  secretsLeftOut: " Secret values you had typed were not kept: enter them again.",
} as const;

export const drawerTexts = {
  open: "Open diagnostics drawer",
  close: "Close diagnostics drawer",
  label: "Diagnostics",
  clear: "Clear",
  clearTitle: (tab: string) => `Clear ${tab.toLowerCase()}`,
  consoleEmpty: "No console entries yet. Send a request or save a tree change to see runtime events here.",
  networkTitle: "Network requests",
  networkColumns: ["Method", "Status", "Domain", "Path", "Time", "Duration", "Size"],
  networkEmpty: "No network entries yet. Send a request to inspect method, status, domain, path, time, duration, and size.",
  latestDuration: "Latest duration",
  latestSize: "Latest size",
  averageDuration: "Average duration",
  successful: "Successful requests",
  terminalStart: ["$ movrane request run --active", "Workspace terminal ready.", "Use this panel for generated commands, local tools, and future integrated shell sessions."],
  terminalEmpty: "No terminal entries. Generated commands and integrated shell output will appear here.",
  issuesEmpty: "No issues. Validation errors, failed RPC calls, and import warnings will appear here.",
} as const;

export const shortcutTexts = {
  kicker: "Keyboard",
  title: "Shortcuts",
  close: "Close keyboard shortcuts",
  search: "Focus collection search",
  url: "Focus request URL or target",
  send: "Send or invoke the active request",
  clone: "Clone the active request",
  save: "Save the active request or collection part",
  variables: "Open request variables",
  diagnostics: "Open console, network, performance, terminal, and issues",
  openTab: (tab: string) => `Open ${tab}`,
  openTabAny: "Open the editor tab at that place",
  altDigits: "Alt 1 to Alt 9",
  help: "Show keyboard shortcuts",
  escape: "Close the current popup or dialog",
} as const;

export const runnerTexts = {
  open: "Run",
  title: (target: string) => `Run ${target}`,
  environment: "Environment",
  noEnvironment: "No environment",
  iterations: "Iterations",
  iterationsFromData: (n: number) => `Iterations (fixed to the ${n} rows of the data file)`,
  delay: "Delay between requests (ms)",
  dataFile: "Iteration data file (CSV or JSON)",
  stopOnFailure: "Stop on first failure",
  saveToHistory: "Save to Runs history",
  run: "Run",
  running: "Running…",
  stop: "Stop",
  close: "Close",
  results: "Results",
  noRequests: "Nothing to run: this has no HTTP, GraphQL, gRPC, MCP or SOAP requests.",
  skipped: (n: number) => `${n} request(s) of other protocols are not run.`,
  summary: (passed: number, total: number, failed: number, errors: number, ms: number) => `${passed}/${total} passed · ${failed} failed · ${errors} errors · ${ms} ms`,
  stoppedEarly: "Stopped early.",
  saved: "Saved to the Runs history.",
  downloadJson: "Download JSON",
  downloadXml: "Download JUnit XML",
  downloadHtml: "Download HTML",
  expectedActual: (expected: string, actual: string) => `expected ${expected}, got ${actual === "" ? "nothing" : actual}`,
} as const;

export const exampleTexts = {
  title: "Example responses",
  intro: "Saved with Response ▸ Save as example. Mock servers answer with the default one, or the one a call names in x-mock-response-name or x-mock-response-code.",
  loading: "Loading examples...",
  unavailable: "Examples are unavailable.",
  empty: "No examples yet. Send the request and use Save as example in the response.",
  defaultMark: "default",
  makeDefault: "Make default",
  remove: "Delete example",
  confirmRemove: (name: string) => `Delete “${name}”? Click again`,
  changeFailed: "The example could not be changed.",
  emptyBody: "(empty body)",
  moreCharacters: (n: number) => `… ${n} more characters`,
  noHeaders: "No headers",
  save: "Save as example",
  saveTitle: "Save as example",
  nameField: "Name",
  nameTooLong: (limit: number) => `The name can have at most ${limit} characters.`,
  saveConfirm: "Save example",
  cancel: "Cancel",
  saved: "Saved as an example.",
  saveFailed: "The example could not be saved.",
  unsavedRequest: "Save the request first to keep examples with it.",
} as const;

export const harTexts = {
  export: "Export HAR",
  exported: (name: string) => `Exported ${name}.`,
  failed: (reason: string) => `The HAR file could not be saved: ${reason}`,
} as const;

export const cookieJarTexts = {
  toolbarOn: (n: number) => `Cookie jar on: ${n} cookie(s) stored for this workspace and sent with matching requests.`,
  toolbarOff: "Cookie jar off: cookies are neither stored nor sent.",
  manage: "Manage cookies",
  title: "Cookies",
  kicker: "This workspace",
  close: "Close cookies",
  switchLabel: "Store and send cookies automatically",
  switchHint: "Cookies that responses set are sent with later requests to the same site, like a browser. They are kept in memory until you quit the app, sign out or clear them.",
  filter: "Filter by domain or name",
  showValues: "Show values",
  hideValues: "Hide values",
  clearAll: "Clear all",
  clearDomain: "Clear domain",
  columns: ["Name", "Value", "Path", "Expires", ""] as readonly string[],
  secure: " Secure",
  httpOnly: " HttpOnly",
  hidden: "••••••••",
  emptyValue: "(empty)",
  session: "Session",
  remove: (name: string) => `Delete cookie ${name}`,
  empty: "No cookies yet. Send a request whose response sets a cookie.",
  noMatch: "No cookies match the filter.",
} as const;

export const timelineHistoryTexts = {
  title: "Saved response history",
  empty: "No saved responses yet. Turn on “Save response history” in the request's Settings to keep them here.",
  clear: "Clear Timeline",
} as const;

export const contractTexts = {
  saved: "Contract saved.",
};
