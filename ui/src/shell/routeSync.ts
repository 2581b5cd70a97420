// Keeps the active module and the address in step, and follows the workspace routes of the
// address: the wanted workspace, the route problems and the request redirect.
import { useEffect, useLayoutEffect, useRef } from "react";
import { quelvarClient } from "./clients";
import { mayShow, type ModuleDef, type ModuleId } from "./modules";
import { collectionsPath, currentLocation, isModulePath, isUuid, moduleForPath, navigate, parse, pathForModule, shareFragment, workspacePath } from "./routes";
import { useRouteState } from "./routeState";
import { useShellStore } from "./store";

function targetPath(module: ModuleId): string {
  const path = module === "collections" ? collectionsPath(useShellStore.getState().activeWorkspaceId) : pathForModule(module);
  return `${path}${shareFragment()}`;
}

export function useModulePathSync(rail: readonly ModuleDef[]): void {
  const active = useShellStore((s) => s.activeModuleId);
  const setActiveModule = useShellStore((s) => s.setActiveModule);
  const restoring = useRef<ModuleId | null>(null);
  const mounted = useRef(false);
  const railRef = useRef(rail);
  railRef.current = rail;

  // First mount: the address decides, unless it names a module this user may not see.
  useLayoutEffect(() => {
    const wanted = moduleForPath(window.location.pathname);
    // An address that names nothing lands on Home's own address.
    if (isModulePath(window.location.pathname) && mayShow(wanted, railRef.current)) {
      restoring.current = wanted;
      setActiveModule(wanted);
    } else {
      setActiveModule("home");
      window.history.replaceState(window.history.state, "", `/${shareFragment()}`);
    }
    mounted.current = true;
  }, [setActiveModule]);

  useEffect(() => {
    const onPop = () => {
      const wanted = moduleForPath(window.location.pathname);
      setActiveModule(mayShow(wanted, railRef.current) ? wanted : "home");
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, [setActiveModule]);

  // A module the rail no longer holds falls back to Home.
  useEffect(() => {
    if (!mayShow(active, rail)) setActiveModule("home");
  }, [active, rail, setActiveModule]);

  useEffect(() => {
    if (!mounted.current) return;
    if (restoring.current !== null) {
      if (restoring.current !== active) return;
      restoring.current = null;
    }
    const target: ModuleId = mayShow(active, railRef.current) ? active : "home";
    if (moduleForPath(window.location.pathname) === target) return;
    const path = targetPath(target);
    if (path === currentLocation()) return;
    window.history.pushState({ module: active }, "", path);
  }, [active]);
}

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

export function useWorkspaceRoutes(organizationId: string): void {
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

/** Opening a workspace from the picker: no "popstate", so nothing re-reads the address. */
export function openWorkspace(id: string): void {
  useRouteState.getState().set({ problem: null, wantedWorkspaceId: null });
  const store = useShellStore.getState();
  store.setActiveWorkspace(id);
  if (store.activeModuleId !== "collections") return;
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
