// Home's start-up checks: what each one waits for, and the progress and status line they give.
import type { SessionRecord } from "../server";
import type { VisibilityMap } from "../shell/modules";
import type { WorkspaceRecord } from "../shell/workspaces";
import { texts } from "./strings";

export type CheckId = "authentication" | "organization" | "permissions" | "moduleAccess" | "workspace";
export type CheckStatus = "ready" | "syncing" | "local";

export interface CheckDef {
  id: CheckId;
  label: string;
  details: Record<CheckStatus, string>;
}

export const checkDefs: readonly CheckDef[] = [
  { id: "authentication", label: "Authentication", details: { ready: "Session verified", syncing: "Verifying your session", local: "Using the stored session" } },
  { id: "organization", label: "Organization", details: { ready: "Organization loaded", syncing: "Loading organization data", local: "Using cached organization data" } },
  { id: "permissions", label: "Permissions", details: { ready: "Permissions resolved", syncing: "Resolving your permissions", local: "Using cached permissions" } },
  {
    id: "moduleAccess",
    label: "Module access",
    details: { ready: "Module access resolved", syncing: "Checking which modules you can open", local: "Using cached module access" },
  },
  { id: "workspace", label: "Workspaces", details: { ready: "Workspaces synchronized", syncing: "Synchronizing your workspaces", local: "Using local workspaces" } },
];

export const slowMarkMs = 6_000;

export interface CheckInputs {
  session: SessionRecord | null;
  moduleVisibilityLoaded: boolean;
  userMap: VisibilityMap;
  workspacesLoaded: boolean;
  workspaces: readonly WorkspaceRecord[];
}

export function readyChecks({ session, moduleVisibilityLoaded, userMap, workspacesLoaded, workspaces }: CheckInputs): Record<CheckId, boolean> {
  const organizationId = session?.organizationId ?? "";
  return {
    authentication: (session?.accessToken ?? "") !== "",
    organization: organizationId !== "",
    permissions: (session?.permissions.length ?? 0) > 0 || (session?.roles.length ?? 0) > 0,
    moduleAccess:
      moduleVisibilityLoaded ||
      Object.keys(userMap).length > 0 ||
      Object.keys(session?.moduleVisibility ?? {}).length > 0 ||
      (session !== null && organizationId === ""),
    workspace: workspacesLoaded || workspaces.some((w) => w.organizationId !== ""),
  };
}

export interface Progress {
  statuses: Record<CheckId, CheckStatus>;
  percent: number;
  /** Every check is ready. */
  complete: boolean;
  status: string;
}

export function progressOf(ready: Record<CheckId, boolean>, slow: boolean): Progress {
  const statuses = Object.fromEntries(
    checkDefs.map(({ id }) => [id, ready[id] ? "ready" : slow ? "local" : "syncing"]),
  ) as Record<CheckId, CheckStatus>;
  const settled = checkDefs.filter(({ id }) => statuses[id] !== "syncing").length;
  // Complete means all checks are ready: a check that fell back to local data still waits for
  // its answer, so the slow line keeps showing until then.
  const complete = checkDefs.every(({ id }) => statuses[id] === "ready");
  const h = texts;
  const status = complete ? (slow ? h.statusReadySlow : h.statusReady) : slow ? h.statusSlow : h.statusLoading;
  return { statuses, percent: Math.round((settled / checkDefs.length) * 100), complete, status };
}
