// Which backend organisation and workspace the printers belong to: the session's organisation and
// the active workspace when it is a server workspace (a UUID of versions 1 to 5), else none.
import { isUuid } from "../shell/workspaceIds";
import { texts } from "./strings";

export interface PrinterScope {
  organizationId: string;
  workspaceId: string;
}

/** The scope of calls, or null while the active workspace is not a server workspace. */
export function printerScope(organizationId: string, workspaceId: string): PrinterScope | null {
  return organizationId !== "" && isUuid(workspaceId) ? { organizationId, workspaceId } : null;
}

/** Thrown by actions without a scope; its message is the text the user sees. */
export class WorkspaceNotReady extends Error {
  constructor() {
    super(texts.actionNeedsWorkspace);
  }
}

export function requireScope(scope: PrinterScope | null): PrinterScope {
  if (scope === null) throw new WorkspaceNotReady();
  return scope;
}
