// The rail's modules for the current session, store and active workspace.
import { useMemo } from "react";
import { railModules, type ModuleDef } from "./modules";
import { useShellStore } from "./store";
import { useShellSession } from "./session";
import { defaultWorkspace } from "./workspaces";

export function useRail(): ModuleDef[] {
  const session = useShellSession();
  const userMap = useShellStore((s) => s.moduleVisibility);
  const workspaces = useShellStore((s) => s.workspaces);
  const activeId = useShellStore((s) => s.activeWorkspaceId);
  const permissions = session?.permissions;
  return useMemo(() => {
    const active = workspaces.find((w) => w.id === activeId) ?? defaultWorkspace();
    return railModules({ userMap, workspaceMap: active.moduleVisibility, permissions: permissions ?? [] });
  }, [userMap, workspaces, activeId, permissions]);
}
