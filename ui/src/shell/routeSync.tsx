// Keeps the active module and the address in step, and lets each module follow the addresses
// that belong to it (loaded with the frame, whichever module is shown).
import { lazy, Suspense, useEffect, useLayoutEffect, useRef, type ComponentType, type ReactNode } from "react";
import { homeModule, mayShow, modules, type ModuleDef, type ModuleId } from "./modules";
import { currentLocation, isModulePath, modulePathFor, moduleForPath, shareFragment } from "./routes";
import { useShellStore } from "./store";
import type { RouteBehaviour } from "./workspace";

function targetPath(module: ModuleId): string {
  return `${modulePathFor(module, useShellStore.getState().activeWorkspaceId)}${shareFragment()}`;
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
      setActiveModule(homeModule().id);
      window.history.replaceState(window.history.state, "", `${homeModule().path}${shareFragment()}`);
    }
    mounted.current = true;
  }, [setActiveModule]);

  useEffect(() => {
    const onPop = () => {
      const wanted = moduleForPath(window.location.pathname);
      setActiveModule(mayShow(wanted, railRef.current) ? wanted : homeModule().id);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, [setActiveModule]);

  // A module the rail no longer holds falls back to Home.
  useEffect(() => {
    if (!mayShow(active, rail)) setActiveModule(homeModule().id);
  }, [active, rail, setActiveModule]);

  useEffect(() => {
    if (!mounted.current) return;
    if (restoring.current !== null) {
      if (restoring.current !== active) return;
      restoring.current = null;
    }
    const target: ModuleId = mayShow(active, railRef.current) ? active : homeModule().id;
    if (moduleForPath(window.location.pathname) === target) return;
    const path = targetPath(target);
    if (path === currentLocation()) return;
    window.history.pushState({ module: active }, "", path);
  }, [active]);
}

// Each module's address handling is loaded once, on first use.
const behaviours = new Map<string, Promise<RouteBehaviour>>();

function behaviourOf(m: ModuleDef): Promise<RouteBehaviour> | undefined {
  const load = m.routes.behaviour;
  if (!load) return undefined;
  let loaded = behaviours.get(m.id);
  if (!loaded) {
    loaded = load();
    behaviours.set(m.id, loaded);
  }
  return loaded;
}

function Nothing(): null {
  return null;
}

function Children({ children }: { children: ReactNode }) {
  return children;
}

type Follower = ComponentType<{ organizationId: string }>;
type Gate = ComponentType<{ children: ReactNode }>;
const follows = new Map<string, Follower>();
const gates = new Map<string, Gate>();

function followOf(m: ModuleDef): Follower | undefined {
  const loaded = behaviourOf(m);
  if (!loaded) return undefined;
  if (!follows.has(m.id)) follows.set(m.id, lazy(() => loaded.then((b) => ({ default: b.Follow ?? Nothing }))));
  return follows.get(m.id);
}

/** What wraps a module's view in the workspace area: its gate, once loaded; else the view alone. */
export function gateOf(m: ModuleDef): Gate {
  const loaded = behaviourOf(m);
  if (!loaded) return Children;
  if (!gates.has(m.id)) gates.set(m.id, lazy(() => loaded.then((b) => ({ default: b.Gate ?? Children }))));
  return gates.get(m.id)!;
}

/** Every module's address follower, mounted beside the frame. */
export function ModuleRoutes({ organizationId }: { organizationId: string }) {
  return (
    <Suspense fallback={null}>
      {modules.map((m) => {
        const Follow = followOf(m);
        return Follow ? <Follow key={m.id} organizationId={organizationId} /> : null;
      })}
    </Suspense>
  );
}

/** Opening a workspace from the picker: it becomes active, and each module hears of it. */
export function openWorkspace(id: string): void {
  const store = useShellStore.getState();
  store.setActiveWorkspace(id);
  const shown = store.activeModuleId;
  for (const m of modules) {
    void behaviourOf(m)?.then((b) => b.workspaceOpened?.(id, shown === m.id));
  }
}
