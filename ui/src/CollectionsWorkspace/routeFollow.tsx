// Collections follows the address while the frame is shown: the workspace the address wants,
// the route problems, the request redirect, and the problem card or redirect line in its place.
import { useEffect, type ReactNode } from "react";
import { quelvarClient } from "../server/clients";
import { currentLocation, navigate } from "../shell/routes";
import { useShellStore } from "../shell/store";
import { collectionsPath, isUuid, parse, workspacePath } from "./routes";
import { useRouteState, type RouteProblem } from "./routeState";
import { texts } from "./strings";

/** The workspace holding a request, or null; any failure counts as not found. */
export async function findRequestWorkspace(requestId: string, organizationId: string, workspaceIds: readonly string[]): Promise<string | null> {
  try {
    const { request } = await quelvarClient().getRequest({ id: requestId });
    const collectionId = request?.collectionId ?? "";
    if (collectionId === "") return null;
    for (const workspaceId of workspaceIds.filter(isUuid)) {
      const { collections } = await quelvarClient().listCollections({ organizationId, workspaceId });
      const match = collections.find((c) => c.id === collectionId);
      if (match) return match.workspaceId !== "" ? match.workspaceId : workspaceId;
    }
    return null;
  } catch {
    return null;
  }
}

function useWorkspaceRoutes(organizationId: string): void {
  const setRoute = useRouteState((s) => s.set);
  const wanted = useRouteState((s) => s.wantedWorkspaceId);
  const redirect = useRouteState((s) => s.redirectRequestId);
  const workspaces = useShellStore((s) => s.workspaces);
  const loaded = useShellStore((s) => s.workspacesLoaded);

  useEffect(() => {
    const read = () => {
      const route = parse(currentLocation());
      switch (route.kind) {
        case "request-redirect":
          setRoute({ problem: null, redirectRequestId: route.requestId });
          break;
        case "other":
          setRoute({ problem: null, redirectRequestId: null });
          break;
        case "invalid-workspace-path":
          setRoute({ problem: "page-not-found", redirectRequestId: null });
          break;
        case "workspace":
          setRoute({ problem: null, wantedWorkspaceId: route.workspaceId, redirectRequestId: null });
          break;
      }
    };
    read();
    window.addEventListener("popstate", read);
    return () => window.removeEventListener("popstate", read);
  }, [setRoute]);

  useEffect(() => {
    if (wanted === null) return;
    if (workspaces.some((w) => w.id === wanted)) {
      if (useShellStore.getState().activeWorkspaceId !== wanted) useShellStore.getState().setActiveWorkspace(wanted);
      if (loaded) setRoute({ wantedWorkspaceId: null });
    } else if (loaded) {
      setRoute({ wantedWorkspaceId: null, problem: "no-access" });
    }
  }, [wanted, workspaces, loaded, setRoute]);

  useEffect(() => {
    // The list of workspaces to search must be the server's, so wait for it.
    if (redirect === null || organizationId === "" || !loaded) return;
    let live = true;
    const ids = useShellStore.getState().workspaces.map((w) => w.id);
    void findRequestWorkspace(redirect, organizationId, ids).then((workspaceId) => {
      if (!live || useRouteState.getState().redirectRequestId !== redirect) return;
      if (workspaceId === null) {
        setRoute({ redirectRequestId: null, problem: "request-not-found" });
        return;
      }
      setRoute({ redirectRequestId: null });
      navigate(`${workspacePath(workspaceId, { kind: "request", id: redirect })}${window.location.search}`, true);
    });
    return () => {
      live = false;
    };
  }, [redirect, organizationId, loaded, setRoute]);
}

export function Follow({ organizationId }: { organizationId: string }) {
  useWorkspaceRoutes(organizationId);
  return null;
}

/** Opening a workspace from the picker: no "popstate", so nothing reads the address again. */
export function workspaceOpened(id: string, shown: boolean): void {
  useRouteState.getState().set({ problem: null, wantedWorkspaceId: null });
  if (!shown) return;
  const route = parse(currentLocation());
  if (route.kind === "workspace" && route.workspaceId === id) return;
  const path = collectionsPath(id);
  if (path !== window.location.pathname) window.history.pushState({ module: "collections" }, "", path);
}

/** The problem card's action. */
export function openMyCollections(): void {
  useRouteState.getState().set({ problem: null });
  navigate(collectionsPath(useShellStore.getState().activeWorkspaceId), true);
}

export function ProblemCard({ problem }: { problem: RouteProblem }) {
  const { title, description } = texts.problems[problem];
  return (
    <section className="problem-card" data-problem={problem}>
      <p className="problem-label">{problem === "no-access" ? texts.problems.noAccessLabel : texts.problems.notFoundLabel}</p>
      <h2>{title}</h2>
      <p>{description}</p>
      <button type="button" className="primary" onClick={openMyCollections}>
        {texts.problems.action}
      </button>
    </section>
  );
}

/** While a request is being redirected, or the address has a problem, that shows instead. */
export function Gate({ children }: { children: ReactNode }) {
  const problem = useRouteState((s) => s.problem);
  const redirecting = useRouteState((s) => s.redirectRequestId !== null);
  if (redirecting) return <p className="workspace-loading">{texts.openingRequest}</p>;
  if (problem) return <ProblemCard problem={problem} />;
  return <>{children}</>;
}
