// The shell's one store: active module and workspace, the workspace list, the user's module map,
// rail mode, theme, the global message and the start-up loading marks. Part of it persists in
// local storage; a stored value that cannot be read gives the default.
import { create } from "zustand";
import { readStored, readStoredJson, writeStored } from "../server/storage";
import { allModulesOn, type ModuleId, type VisibilityMap } from "./modules";
import { defaultTheme, normalizeTheme, toggledTheme, type ThemeId } from "./themes";
import {
  defaultWorkspace,
  defaultWorkspaceId,
  normalizeWorkspaces,
  type MemberRole,
  type WorkspaceRecord,
} from "./workspaces";

export const storageKeys = {
  activeWorkspaceId: "movrane.activeWorkspaceId",
  workspaces: "movrane.workspaces",
  moduleVisibility: "movrane.moduleVisibility",
  sidebarMode: "quelvar.sidebarMode",
  theme: "quelvar.theme",
} as const;

export type SidebarMode = "compact" | "expanded";
export type MessageTone = "info" | "success" | "warning" | "error";

export interface GlobalMessage {
  title: string;
  description?: string;
  steps?: string[];
  tone?: MessageTone;
}

export interface ShellState {
  activeModuleId: ModuleId;
  requestedSettingsTab: string | null;
  activeWorkspaceId: string;
  workspaces: WorkspaceRecord[];
  moduleVisibility: VisibilityMap;
  moduleVisibilityLoaded: boolean;
  workspacesLoaded: boolean;
  startupNonce: number;
  sidebarMode: SidebarMode;
  theme: ThemeId;
  globalMessage: GlobalMessage | null;

  setActiveModule(id: ModuleId): void;
  openSettingsTab(tab: string): void;
  clearRequestedSettingsTab(): void;
  setActiveWorkspace(id: string): void;
  /** Local only; the creator, when known, owns it so they can delete it again. */
  createWorkspace(name: string, description?: string, ownerUserId?: string): WorkspaceRecord;
  deleteWorkspace(id: string): void;
  replaceWorkspaces(list: unknown, preferredId?: string): void;
  upsertWorkspace(workspace: WorkspaceRecord): void;
  setModuleVisibilityMap(map: VisibilityMap): void;
  setModuleVisibility(id: string, on: boolean): void;
  setWorkspaceModuleVisibility(workspaceId: string, moduleId: string, on: boolean): void;
  shareWorkspace(workspaceId: string, email: string, role: MemberRole): void;
  transferWorkspace(workspaceId: string, email: string): void;
  removeWorkspaceMember(workspaceId: string, email: string): void;
  setSidebarMode(mode: SidebarMode): void;
  toggleSidebarMode(): void;
  setTheme(theme: string): void;
  toggleTheme(): void;
  setGlobalMessage(message: GlobalMessage): void;
  clearGlobalMessage(): void;
  refreshStartup(): void;
  markModuleAccessResolved(): void;
  markWorkspacesResolved(): void;
}

const readJson = (key: string): unknown => readStoredJson(key);

function readVisibility(): VisibilityMap {
  const value = readJson(storageKeys.moduleVisibility);
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(Object.entries(value).filter(([, on]) => typeof on === "boolean")) as VisibilityMap;
}

function readSidebarMode(): SidebarMode {
  return readStored(storageKeys.sidebarMode) === "expanded" ? "expanded" : "compact";
}

/** The stored workspaces (the default one when nothing usable is stored). */
export function storedWorkspaces(): WorkspaceRecord[] {
  return normalizeWorkspaces(readJson(storageKeys.workspaces));
}

function storeWorkspaces(list: WorkspaceRecord[], activeId: string): void {
  writeStored(storageKeys.workspaces, JSON.stringify(list));
  writeStored(storageKeys.activeWorkspaceId, activeId);
}

function randomId(): string {
  return crypto.randomUUID();
}

export function initialShellState() {
  const workspaces = storedWorkspaces();
  const storedActive = readStored(storageKeys.activeWorkspaceId)?.trim() ?? "";
  return {
    activeModuleId: "home" as ModuleId,
    requestedSettingsTab: null,
    activeWorkspaceId: storedActive !== "" ? storedActive : defaultWorkspaceId,
    workspaces,
    moduleVisibility: readVisibility(),
    moduleVisibilityLoaded: false,
    workspacesLoaded: false,
    startupNonce: 0,
    sidebarMode: readSidebarMode(),
    theme: normalizeTheme(readStored(storageKeys.theme) ?? defaultTheme),
    globalMessage: null,
  };
}

function mapWorkspace(list: WorkspaceRecord[], id: string, change: (w: WorkspaceRecord) => WorkspaceRecord) {
  return list.map((w) => (w.id === id ? change(w) : w));
}

export const useShellStore = create<ShellState>()((set, get) => {
  const updateWorkspaces = (list: WorkspaceRecord[], activeId = get().activeWorkspaceId) => {
    set({ workspaces: list, activeWorkspaceId: activeId });
    storeWorkspaces(list, activeId);
  };
  const editMembers = (workspaceId: string, change: (w: WorkspaceRecord) => WorkspaceRecord) =>
    updateWorkspaces(mapWorkspace(get().workspaces, workspaceId, change));

  return {
    ...initialShellState(),

    setActiveModule: (id) => set({ activeModuleId: id }),
    openSettingsTab: (tab) => set({ activeModuleId: "settings", requestedSettingsTab: tab }),
    clearRequestedSettingsTab: () => set({ requestedSettingsTab: null }),
    setActiveWorkspace(id) {
      set({ activeWorkspaceId: id });
      writeStored(storageKeys.activeWorkspaceId, id);
    },
    createWorkspace(name, description = "", ownerUserId = "") {
      const workspace: WorkspaceRecord = {
        ...defaultWorkspace(),
        id: `workspace:${randomId()}`,
        name: name.trim(),
        description: description.trim(),
        ownerUserId,
        moduleVisibility: allModulesOn(),
      };
      updateWorkspaces([...get().workspaces, workspace], workspace.id);
      return workspace;
    },
    deleteWorkspace(id) {
      const { workspaces, activeWorkspaceId } = get();
      let rest = workspaces.filter((w) => w.id !== id);
      if (rest.length === 0) rest = [defaultWorkspace()];
      const active = activeWorkspaceId === id || !rest.some((w) => w.id === activeWorkspaceId) ? rest[0].id : activeWorkspaceId;
      updateWorkspaces(rest, active);
    },
    replaceWorkspaces(value, preferredId) {
      const list = normalizeWorkspaces(value);
      const has = (id: string | undefined) => id !== undefined && list.some((w) => w.id === id);
      const current = get().activeWorkspaceId;
      const active = has(preferredId) ? preferredId! : has(current) ? current : (list[0]?.id ?? defaultWorkspaceId);
      set({ workspacesLoaded: true });
      updateWorkspaces(list, active);
    },
    upsertWorkspace(workspace) {
      const list = get().workspaces;
      const next = list.some((w) => w.id === workspace.id)
        ? list.map((w) => (w.id === workspace.id ? workspace : w))
        : [...list, workspace];
      updateWorkspaces(next);
    },
    setModuleVisibilityMap(map) {
      set({ moduleVisibility: { ...map }, moduleVisibilityLoaded: true });
      writeStored(storageKeys.moduleVisibility, JSON.stringify(map));
    },
    setModuleVisibility(id, on) {
      const map = { ...get().moduleVisibility, [id]: on };
      set({ moduleVisibility: map });
      writeStored(storageKeys.moduleVisibility, JSON.stringify(map));
    },
    setWorkspaceModuleVisibility(workspaceId, moduleId, on) {
      editMembers(workspaceId, (w) => ({ ...w, moduleVisibility: { ...w.moduleVisibility, [moduleId]: on } }));
    },
    shareWorkspace(workspaceId, email, role) {
      const wanted = email.trim().toLowerCase();
      if (wanted === "") return;
      editMembers(workspaceId, (w) => {
        const known = w.members.some((m) => m.email.toLowerCase() === wanted);
        const members = known
          ? w.members.map((m) => (m.email.toLowerCase() === wanted ? { ...m, role } : m))
          : [...w.members, { id: `member:${randomId()}`, email: email.trim(), role, userId: "" }];
        return { ...w, members };
      });
    },
    transferWorkspace(workspaceId, email) {
      const wanted = email.trim().toLowerCase();
      if (wanted === "") return;
      editMembers(workspaceId, (w) => {
        const demoted = w.members.map((m) => (m.role === "owner" ? { ...m, role: "admin" as const } : m));
        const known = demoted.some((m) => m.email.toLowerCase() === wanted);
        const members = known
          ? demoted.map((m) => (m.email.toLowerCase() === wanted ? { ...m, role: "owner" as const } : m))
          : [...demoted, { id: `member:${randomId()}`, email: email.trim(), role: "owner" as const, userId: "" }];
        return { ...w, members };
      });
    },
    removeWorkspaceMember(workspaceId, email) {
      const wanted = email.trim().toLowerCase();
      editMembers(workspaceId, (w) => ({ ...w, members: w.members.filter((m) => m.email.toLowerCase() !== wanted) }));
    },
    setSidebarMode(mode) {
      set({ sidebarMode: mode });
      writeStored(storageKeys.sidebarMode, mode);
    },
    toggleSidebarMode() {
      get().setSidebarMode(get().sidebarMode === "compact" ? "expanded" : "compact");
    },
    setTheme(theme) {
      const id = normalizeTheme(theme);
      set({ theme: id });
      writeStored(storageKeys.theme, id);
    },
    toggleTheme() {
      get().setTheme(toggledTheme(get().theme));
    },
    setGlobalMessage: (message) => set({ globalMessage: message }),
    clearGlobalMessage: () => set({ globalMessage: null }),
    refreshStartup: () =>
      set((s) => ({ startupNonce: s.startupNonce + 1, moduleVisibilityLoaded: false, workspacesLoaded: false })),
    markModuleAccessResolved: () => set({ moduleVisibilityLoaded: true }),
    markWorkspacesResolved: () => set({ workspacesLoaded: true }),
  };
});

/** Re-reads storage into the store (tests, and a new sign-in on the same page). */
export function reloadShellStore(): void {
  useShellStore.setState(initialShellState());
}
