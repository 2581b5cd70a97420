// The address grammar: module paths, the routes into one workspace's collections, and the one
// navigation primitive that every in-app move uses (it raises "popstate" so listeners re-read).
import type { ModuleId } from "./modules";

export const modulePaths: Readonly<Record<ModuleId, string>> = {
  home: "/",
  collections: "/collections",
  tests: "/tests",
  flows: "/flows",
  git: "/git",
  diagrams: "/diagrams",
  printers: "/printers",
  documents: "/documents",
  budget: "/budget",
  calendar: "/calendar",
  databases: "/databases",
  servers: "/servers",
  team: "/team",
  mail: "/mail",
  admin: "/admin",
  settings: "/settings",
};

/** Paths that lead to Collections besides its own. */
const extraCollectionPaths = ["/requests", "/workspaces"];

export type ResourceKind = "collection" | "environment" | "folder" | "request" | "run";

const kindsByPlural: Readonly<Record<string, ResourceKind>> = {
  collections: "collection",
  environments: "environment",
  folders: "folder",
  requests: "request",
  runs: "run",
};

export interface Resource {
  kind: ResourceKind;
  id: string;
}

export type Route =
  | { kind: "workspace"; workspaceId: string; resource: Resource | null; tab: string }
  | { kind: "request-redirect"; requestId: string }
  | { kind: "invalid-workspace-path"; workspaceId: string }
  | { kind: "other" };

/** "/" + the first segment of a path, after cutting query and fragment and collapsing slashes. */
function firstSegmentPath(path: string): string {
  let p = path.split(/[?#]/, 1)[0].replace(/\/{2,}/g, "/");
  if (p.length > 1 && p.endsWith("/")) p = p.slice(0, -1);
  const first = p.split("/").find((s) => s !== "");
  return first === undefined ? "/" : `/${first}`;
}

/** Whether the path names a module (Home only as "/"), rather than falling back to Home. */
export function isModulePath(path: string): boolean {
  const first = firstSegmentPath(path);
  return first === "/" || extraCollectionPaths.includes(first) || Object.values(modulePaths).includes(first);
}

export function moduleForPath(path: string): ModuleId {
  const first = firstSegmentPath(path);
  if (extraCollectionPaths.includes(first)) return "collections";
  const entry = Object.entries(modulePaths).find(([, p]) => p === first);
  return entry ? (entry[0] as ModuleId) : "home";
}

export function pathForModule(id: string): string {
  return (modulePaths as Record<string, string>)[id] ?? "/";
}

export function slug(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

const pluralOf: Readonly<Record<ResourceKind, string>> = {
  collection: "collections",
  environment: "environments",
  folder: "folders",
  request: "requests",
  run: "runs",
};

export function workspacePath(workspaceId: string, resource?: Resource | null, tab?: string): string {
  let path = `/workspaces/${encodeURIComponent(workspaceId)}`;
  path += resource ? `/${pluralOf[resource.kind]}/${encodeURIComponent(resource.id)}` : "/collections";
  const tabSlug = tab === undefined ? "" : slug(tab);
  if (tabSlug !== "") path += `?tab=${tabSlug}`;
  return path;
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Server workspaces have UUIDs; local ones ("workspace:...") do not. */
export function isUuid(id: string): boolean {
  return uuidPattern.test(id);
}

export function collectionsPath(workspaceId: string): string {
  return isUuid(workspaceId) ? workspacePath(workspaceId) : "/collections";
}

export function parse(location: string): Route {
  const [beforeFragment] = location.split("#", 1);
  const queryAt = beforeFragment.indexOf("?");
  const path = queryAt < 0 ? beforeFragment : beforeFragment.slice(0, queryAt);
  const query = queryAt < 0 ? "" : beforeFragment.slice(queryAt + 1);
  let segments: string[];
  try {
    segments = path
      .split("/")
      .filter((s) => s !== "")
      .map((s) => decodeURIComponent(s));
  } catch {
    return { kind: "other" };
  }
  const first = segments[0]?.toLowerCase();
  if (first === "requests") {
    return segments.length === 2 && segments[1] !== "" ? { kind: "request-redirect", requestId: segments[1] } : { kind: "other" };
  }
  if (first !== "workspaces" || segments.length < 2) return { kind: "other" };
  const workspaceId = segments[1];
  const tab = (new URLSearchParams(query).get("tab") ?? "").trim().toLowerCase();
  if (segments.length === 2) return { kind: "workspace", workspaceId, resource: null, tab };
  const plural = segments[2].toLowerCase();
  const kind = kindsByPlural[plural];
  if (kind === undefined) return { kind: "invalid-workspace-path", workspaceId };
  if (segments.length === 3) {
    return plural === "collections" ? { kind: "workspace", workspaceId, resource: null, tab } : { kind: "invalid-workspace-path", workspaceId };
  }
  if (segments.length === 4 && segments[3] !== "") {
    return { kind: "workspace", workspaceId, resource: { kind, id: segments[3] }, tab };
  }
  return { kind: "invalid-workspace-path", workspaceId };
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
