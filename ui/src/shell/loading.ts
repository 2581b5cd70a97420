// Start-up loading for the session's organisation: the user's module access and the workspace
// list, again whenever startupNonce is raised. Failures fall back to what is stored.
import { useEffect } from "react";
import { identityClient, workspaceClient } from "../server/coreClients";
import { storedWorkspaces, useShellStore } from "./store";
import { setSessionModuleMap } from "./session";
import { fromServerWorkspace } from "./workspaces";

export function useStartupLoading(organizationId: string): void {
  const nonce = useShellStore((s) => s.startupNonce);
  useEffect(() => {
    if (organizationId === "") return;
    let live = true;
    const store = useShellStore.getState;
    identityClient()
      .getModuleVisibility({ organizationId })
      .then(
        (answer) => {
          if (!live) return;
          const map = Object.fromEntries(answer.moduleVisibility.map((e) => [e.moduleId, e.visible]));
          store().setModuleVisibilityMap(map);
          setSessionModuleMap(map);
        },
        () => live && store().markModuleAccessResolved(),
      );
    workspaceClient()
      .listWorkspaces({ organizationId })
      .then(
        (answer) => live && store().replaceWorkspaces(answer.workspaces.map(fromServerWorkspace)),
        () => live && store().replaceWorkspaces(storedWorkspaces().filter((w) => w.organizationId === organizationId)),
      );
    return () => {
      live = false;
    };
  }, [organizationId, nonce]);
}
