// The product's modules in rail order, and the rule that decides which of them a user sees: the
// user's map, the active workspace's map and the session's permissions all have to agree.
export type ModuleId =
  | "home"
  | "collections"
  | "tests"
  | "flows"
  | "git"
  | "diagrams"
  | "printers"
  | "documents"
  | "budget"
  | "calendar"
  | "databases"
  | "servers"
  | "team"
  | "mail"
  | "admin"
  | "settings";

export interface ModuleDef {
  id: ModuleId;
  label: string;
  description: string;
  permission: string;
  /** Drawn with the "BETA" tag. */
  beta: boolean;
  /** Settings is reached from the footer and the picker, never from the rail. */
  hiddenFromRail: boolean;
  /** Placeholder modules have no view of their own yet. */
  placeholder: boolean;
}

function mod(
  id: ModuleId,
  label: string,
  description: string,
  extra: Partial<Pick<ModuleDef, "beta" | "hiddenFromRail" | "placeholder" | "permission">> = {},
): ModuleDef {
  return {
    id,
    label,
    description,
    permission: extra.permission ?? `module:${id}:view`,
    beta: extra.beta ?? false,
    hiddenFromRail: extra.hiddenFromRail ?? false,
    placeholder: extra.placeholder ?? false,
  };
}

export const modules: readonly ModuleDef[] = [
  mod("home", "Home", "Workspace overview and startup checks"),
  mod("collections", "Collections", "API collections, requests, environments, and schemas", { permission: "module:quelvar:view" }),
  mod("tests", "Tests", "API tests and assertions"),
  mod("flows", "Flows", "No-code request automation", { beta: true }),
  mod("git", "Git", "Source control, diffs, branches, and repository actions"),
  mod("diagrams", "Diagrams", "Service maps, cloud architecture, UML, C4 and Mermaid diagrams", { beta: true }),
  mod("printers", "Printers", "Klipper printers, live preview, and AI print loops"),
  mod("documents", "Documents", "DOCX, spreadsheets, and workspace documents", { placeholder: true }),
  mod("budget", "Budget", "Family finance and expense planning"),
  mod("calendar", "Calendar", "Events, schedules, and reminders", { placeholder: true }),
  mod("databases", "Databases", "Database connections and query consoles", { placeholder: true }),
  mod("servers", "Servers", "SSH, SFTP, snippets, and tunnels", { placeholder: true }),
  mod("team", "Team", "Members, organizations, and roles", { placeholder: true }),
  mod("mail", "Mail", "Email client and notifications", { placeholder: true }),
  mod("admin", "Admin", "System settings, RBAC, and audit", { placeholder: true }),
  mod("settings", "Settings", "Account, session, roles, and sign out", { permission: "module:home:view", hiddenFromRail: true }),
];

export const moduleIds: readonly ModuleId[] = modules.map((m) => m.id);

/** Modules that are on for a user whose map does not name them. */
const onWhenMissing: ReadonlySet<ModuleId> = new Set(["collections", "tests", "flows", "diagrams"]);

export function moduleById(id: string): ModuleDef | undefined {
  return modules.find((m) => m.id === id);
}

export function isModuleId(id: string): id is ModuleId {
  return moduleById(id) !== undefined;
}

export type VisibilityMap = Record<string, boolean>;

export interface RailInputs {
  userMap: VisibilityMap;
  /** The active workspace's map; missing ids count as on. */
  workspaceMap: VisibilityMap;
  /** The session's permissions; "*" grants everything. */
  permissions: readonly string[];
}

export function grants(permissions: readonly string[], permission: string): boolean {
  return permissions.includes("*") || permissions.includes(permission);
}

function onForUser(id: ModuleId, map: VisibilityMap): boolean {
  if (id === "home" || id === "settings") return true;
  const value = map[id];
  return value === undefined ? onWhenMissing.has(id) : value === true;
}

function onForWorkspace(id: ModuleId, map: VisibilityMap): boolean {
  if (id === "home" || id === "settings") return true;
  return map[id] !== false;
}

/** The rail's modules, in table order. */
export function railModules({ userMap, workspaceMap, permissions }: RailInputs): ModuleDef[] {
  return modules.filter(
    (m) =>
      !m.hiddenFromRail &&
      onForUser(m.id, userMap) &&
      onForWorkspace(m.id, workspaceMap) &&
      (m.id === "home" || grants(permissions, m.permission)),
  );
}

/** Whether the shell may show a module: Settings always, else only what the rail holds. */
export function mayShow(id: string, rail: readonly ModuleDef[]): boolean {
  return id === "settings" || rail.some((m) => m.id === id);
}
