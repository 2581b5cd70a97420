// Module paths read from the module table, and the one navigation primitive that every in-app
// move uses (it raises "popstate" so that every listener reads the address again).
import { homeModule, moduleById, modules, type ModuleId } from "./modules";

/** "/" + the first segment of a path, after cutting query and fragment and collapsing slashes. */
function firstSegmentPath(path: string): string {
  let p = path.split(/[?#]/, 1)[0].replace(/\/{2,}/g, "/");
  if (p.length > 1 && p.endsWith("/")) p = p.slice(0, -1);
  const first = p.split("/").find((s) => s !== "");
  return first === undefined ? "/" : `/${first}`;
}

function moduleAt(first: string) {
  return modules.find((m) => m.path === first || (m.routes.extraPaths ?? []).includes(first));
}

/** Whether the path names a module (Home only as "/"), rather than falling back to Home. */
export function isModulePath(path: string): boolean {
  return moduleAt(firstSegmentPath(path)) !== undefined;
}

export function moduleForPath(path: string): ModuleId {
  return (moduleAt(firstSegmentPath(path)) ?? homeModule()).id;
}

export function pathForModule(id: string): string {
  return moduleById(id)?.path ?? homeModule().path;
}

/** The address of a module for the active workspace: its own per-workspace one, else its path. */
export function modulePathFor(id: string, workspaceId: string): string {
  const m = moduleById(id);
  if (!m) return homeModule().path;
  return m.routes.pathFor ? m.routes.pathFor(workspaceId) : m.path;
}

export function currentLocation(): string {
  return `${window.location.pathname}${window.location.search}${window.location.hash}`;
}

export function navigate(path: string, replace = false, state: unknown = null): void {
  if (replace) window.history.replaceState(state, "", path);
  else window.history.pushState(state, "", path);
  window.dispatchEvent(new PopStateEvent("popstate", { state }));
}

/** The "#share?" fragment of a sharing dialog, carried over when the path changes. */
export function shareFragment(hash: string = window.location.hash): string {
  return hash.startsWith("#share?") ? hash : "";
}
