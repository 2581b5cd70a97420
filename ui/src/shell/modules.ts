// The product's modules as the shell reads them from the one module table, and the rule that
// decides which of them a user sees: the user's map, the workspace's map and the permissions.
import { moduleTable } from "../moduleTable";
import type { WorkspaceDefinition } from "./workspace";

export type ModuleId = (typeof moduleTable)[number]["id"];
export type ModuleDef = WorkspaceDefinition<ModuleId>;

export const modules: readonly ModuleDef[] = moduleTable;

export const moduleIds: readonly ModuleId[] = modules.map((m) => m.id);

export function moduleById(id: string): ModuleDef | undefined {
  return modules.find((m) => m.id === id);
}

export function isModuleId(id: string): id is ModuleId {
  return moduleById(id) !== undefined;
}

/** The module at "/": the one the interface opens first and falls back to. */
export function homeModule(): ModuleDef {
  return modules.find((m) => m.path === "/") ?? modules[0];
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

function onForUser(m: ModuleDef, map: VisibilityMap): boolean {
  if (m.defaultOn === "always") return true;
  const value = map[m.id];
  return value === undefined ? m.defaultOn : value === true;
}

function onForWorkspace(m: ModuleDef, map: VisibilityMap): boolean {
  return m.defaultOn === "always" || map[m.id] !== false;
}

/** The rail's modules, in table order. */
export function railModules({ userMap, workspaceMap, permissions }: RailInputs): ModuleDef[] {
  return modules.filter(
    (m) =>
      !m.hiddenFromRail &&
      onForUser(m, userMap) &&
      onForWorkspace(m, workspaceMap) &&
      (m.defaultOn === "always" || grants(permissions, m.permission)),
  );
}

/** Whether the shell may show a module: what the rail holds, and what is always on elsewhere. */
export function mayShow(id: string, rail: readonly ModuleDef[]): boolean {
  const m = moduleById(id);
  if (!m) return false;
  return (m.hiddenFromRail && m.defaultOn === "always") || rail.some((r) => r.id === id);
}

/** A new workspace's map: every module that a map can turn off, on. */
export function allModulesOn(): VisibilityMap {
  return Object.fromEntries(modules.filter((m) => m.defaultOn !== "always").map((m) => [m.id, true]));
}
