// The address grammar of one workspace's collections: workspace and resource paths with their
// tab, the request redirect, and what a path parses to. Pure: no state, no calls.
import { isUuid } from "../shell/workspaceIds";

export type ResourceKind = "collection" | "environment" | "folder" | "request" | "run";

const kindsByPlural: Readonly<Record<string, ResourceKind>> = {
  collections: "collection",
  environments: "environment",
  folders: "folder",
  requests: "request",
  runs: "run",
};

const pluralOf: Readonly<Record<ResourceKind, string>> = {
  collection: "collections",
  environment: "environments",
  folder: "folders",
  request: "requests",
  run: "runs",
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

export function slug(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export function workspacePath(workspaceId: string, resource?: Resource | null, tab?: string): string {
  let path = `/workspaces/${encodeURIComponent(workspaceId)}`;
  path += resource ? `/${pluralOf[resource.kind]}/${encodeURIComponent(resource.id)}` : "/collections";
  const tabSlug = tab === undefined ? "" : slug(tab);
  if (tabSlug !== "") path += `?tab=${tabSlug}`;
  return path;
}

export { isUuid };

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
