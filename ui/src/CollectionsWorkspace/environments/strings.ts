// The texts of environments and variables: the picker, the dialogs, variable writes, the local
// ".env" file, the request variables panel, highlighting, completion and the variable popover.

export const environmentTexts = {
  none: "No environment",
  pickerLabel: "Environment",
  searchLabel: "Search environments",
  searchPlaceholder: "Search environments",
  ungrouped: "Ungrouped",
  defaultGroup: "Default",
  noGroup: "No group",
  newEnvironment: "New environment",
  createTitle: "Create environment",
  createKicker: "Environment",
  name: "Name",
  existingGroup: "Existing group",
  newGroup: "New group",
  groupChoice: "Group / variable pool",
  newGroupName: "New group name",
  newGroupPlaceholder: "Billing, Auth, Local...",
  cancel: "Cancel",
  create: "Create",
  created: (name: string, group: string) => `Environment "${name}" created in ${group} group.`,
  groupRequired: "Environment group is required.",
  editGroup: "Edit group",
  groupKicker: "Environment group",
  groupTitle: "Update group",
  variablePool: "Variable pool",
  variablePoolPlaceholder: "host\ntenantId\napiKey",
  variablePoolHint: "Use one variable per line or separate variables with commas. Values still belong to each environment.",
  saveGroup: "Save group",
  groupNameRequired: "Environment group name is required.",
  groupExists: (name: string) => `Environment group "${name}" already exists.`,
  groupUpdated: (name: string) => `Environment group "${name}" updated.`,
  deleteEnvironment: "Delete environment",
  deleteKicker: "Delete environment",
  deleteTitle: (name: string) => `Delete "${name}"?`,
  deleteText: (group: string) =>
    `Values stored in the ${group} environment will be removed. The group variable pool stays available for other environments in the same group.`,
  deleteConfirm: "Delete",
  deleted: (name: string) => `Environment "${name}" deleted.`,
  selectFirst: "Select or create an environment first.",
  noWritePermission: "You need quelvar:environments:write permission to save environment variables.",
  noRemovePermission: "You need quelvar:environments:write permission to remove environment variables.",
  variableNameRequired: "Variable name is required.",
  variableAdded: (key: string, environment: string) => `Variable "${key}" added to ${environment}.`,
  variableRemoved: (key: string, environment: string) => `Variable "${key}" removed from ${environment}.`,
  secretOn: (key: string) => `${key} is secret. Make it a plain variable`,
  secretOff: "Plain variable: click to make it secret",
  secretHint: "Secret: masked, encrypted on the server, never written to Git sync or exports",
  scopeSaved: (key: string, name: string) => `Variable "${key}" saved to ${name}.`,
  writtenBack: (n: number) => `Updated ${n} inherited variable(s) from script runtime.`,
  addVariable: "Add variable",
  newKeyPlaceholder: "New variable name",
  newValuePlaceholder: "Value",
  valueLabel: (key: string) => `Value of ${key}`,
  removeVariable: (key: string) => `Remove ${key}`,
  environmentsTitle: "Environments",
  closePanel: "Close variables panel",
} as const;

/** [message, code] of each failed environment call. */
export const environmentFailures = {
  create: ["Create environment failed", "REQ-ENV-CREATE"],
  updateGroup: ["Update environment group failed", "REQ-ENV-GROUP-UPDATE"],
  remove: ["Delete environment failed", "REQ-ENV-DELETE"],
  saveVariable: ["Save environment variable failed", "REQ-ENV-VARIABLE-SAVE"],
  deleteVariable: ["Delete environment variable failed", "REQ-ENV-VARIABLE-DELETE"],
} as const satisfies Record<string, readonly [string, string]>;

export const permissionIssue = {
  code: "ENVIRONMENT_WRITE_PERMISSION_REQUIRED",
  numericCode: "2.1.2",
  title: "Environment write permission required",
  detail: "Missing quelvar:environments:write permission in the current session.",
  message:
    "Your current session can read environments, but cannot save environment groups or variables. Sign in again after the role permission migration runs.",
} as const;

export const localEnvTexts = {
  load: "Load local dotenv file",
  loadHint: "Load secrets from a local .env file without saving them to the backend.",
  clear: "Clear local .env variables",
  expectedKeyValue: (line: number) => `Line ${line}: expected KEY=value`,
  invalidName: (line: number, key: string) => `Line ${line}: invalid variable name "${key}"`,
  loaded: (n: number, file: string) => `Loaded ${n} local .env variable(s) from ${file}.`,
  consoleLoaded: (n: number) => `${n} variables loaded.`,
  consoleSkipped: (n: number, m: number) => `${n} variables loaded. Skipped ${m} invalid line(s).`,
  sessionOnly: (file: string) => `${file} is loaded for this desktop session only. Values override saved environment variables and are not synced.`,
  overrides: (n: number) => `${n} local variable(s) override saved values in this session.`,
  source: "Local .env",
  readFailed: (file: string) => `The file ${file} could not be read.`,
} as const;

export const parseWarning = {
  code: "LOCAL_ENV_PARSE_WARNING",
  numericCode: "1.1.3",
  title: "Local .env partially loaded",
  message: "Some lines in the local .env file were skipped. Fix KEY=value formatting if those variables are needed.",
} as const;

export const panelTexts = {
  title: "Request variable usage",
  empty: "No variables found for this request.",
  sources: {
    builtIn: "Built-in",
    global: "Global",
    local: "Local .env",
    inherited: "Inherited",
    defined: "Defined",
    missing: "Missing",
  },
  hints: {
    builtIn: "Generated at runtime",
    globalPending: "Set when script runs",
    missing: "No value",
  },
  environmentSaved: (environment: string, n: number) => `${environment} has ${n} saved variable(s). Values are stored in this environment only.`,
  readOnly: (environment: string) => `${environment} is read-only for your current session.`,
  noEnvironment: "Select an environment to edit values.",
  inherited: (n: number) => `${n} collection/folder variable(s) available for this request.`,
  environmentSection: "Environment variables",
  inheritedSection: "Collection and folder variables",
  localSection: "Local .env",
  open: "Variables",
} as const;

export const fieldTexts = {
  builtIn: "Built-in dynamic variable",
  missing: "Not defined in current environment",
  setValue: "Set value",
  completionLabel: "Variable suggestions",
} as const;

export const popoverTexts = {
  close: "Close variable popover",
  global: "Global",
  globalInherited: "Set by inherited script when the request runs",
  globalNone: "No runtime value yet",
  environment: (name: string) => `Environment · ${name}`,
  environmentNone: "Environment",
  selectFirst: "Select environment first",
  notDefined: "Not defined in current environment",
  openEnvironment: "Open environment",
  notSet: "Not set at this scope",
  openScope: "Open scope",
  noScopes: "No collection or folder scope is active for this request.",
  missing: "Missing",
  label: (name: string) => `Variable ${name}`,
  scope: (kind: "collection" | "folder", name: string) => `${kind === "collection" ? "Collection" : "Folder"} · ${name}`,
} as const;
