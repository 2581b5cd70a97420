// Which workspace ids are the server's (UUIDs of versions 1 to 5; local workspaces, "workspace:...",
// have none) and the scope of server calls. Pure, without imports, so any module may use it.
const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Server workspaces have UUIDs; local ones ("workspace:...") do not. */
export function isUuid(id: string): boolean {
  return uuidPattern.test(id);
}

/** The organisation and workspace of a server call. */
export interface BackendScope {
  organizationId: string;
  workspaceId: string;
}

/** The scope of server calls, or null while the active workspace is not a server workspace. */
export function backendScope(organizationId: string, workspaceId: string): BackendScope | null {
  return organizationId !== "" && isUuid(workspaceId) ? { organizationId, workspaceId } : null;
}
