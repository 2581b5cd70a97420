// Which backend organisation and workspace the printers belong to: the session's organisation and
// the active workspace when it is a server workspace (a UUID of versions 1 to 5), else none.
import { backendScope, type BackendScope } from "../shell/workspaceIds";

export type PrinterScope = BackendScope;

/** The scope of calls, or null while the active workspace is not a server workspace. */
export const printerScope = backendScope;
