// The context actions of tree items: one list of every action id in menu order, and the actions
// registered here; a menu shows the registered ones that apply to the item, in that order.
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { NewRequestEntry } from "../requests/model";
import type { TreeItem } from "./operations";
import type { StatusTone } from "./store";
import { actionTexts } from "./strings";

export const actionOrder = [
  "run",
  "rename",
  "create-flow",
  "mock",
  "new-request",
  "new-folder",
  "duplicate",
  "openapi",
  "share",
  "generate-docs",
  "generate-tests",
  "download",
  "export",
  "export-cloud",
  "upload-url",
  "migrate-postman",
  "migrate-insomnia",
  "migrate-bruno",
  "upload",
  "settings",
  "delete",
] as const;

export type ActionId = (typeof actionOrder)[number];

/** What an action may do in the view that shows the menu. */
export interface ActionHost {
  /** Opens the request and sends it. */
  run(item: TreeItem): void;
  rename(item: TreeItem): void;
  newRequest(item: TreeItem, entry: NewRequestEntry): void;
  newFolder(item: TreeItem): void;
  duplicate(item: TreeItem): void;
  settings(item: TreeItem): void;
  remove(item: TreeItem): void;
  share(item: TreeItem): void;
  /** Whether the shell may open a module now (it is on the rail). */
  mayOpen(moduleId: string): boolean;
  /** The organisation and workspace the tree shows. */
  place(): { organizationId: string; workspaceId: string };
  nameOf(item: TreeItem): string;
  /** The stored requests inside the item, in the order the tree shows them. */
  requestsIn(item: TreeItem): Request[];
  /** Says how an action ended on the status line. */
  report(text: string, tone: StatusTone): void;
}

export interface TreeAction {
  id: ActionId;
  label: string;
  /** Changes what the server stores: needs the write permission. */
  writes: boolean;
  /** Offers the new-request menu's entries instead of acting at once. */
  protocolMenu?: boolean;
  appliesTo(item: TreeItem, host: ActionHost): boolean;
  perform(item: TreeItem, host: ActionHost, entry?: NewRequestEntry): void;
}

const registered = new Map<ActionId, TreeAction>();

export function registerAction(action: TreeAction): void {
  registered.set(action.id, action);
}

export function actionsFor(item: TreeItem, host: ActionHost): TreeAction[] {
  return actionOrder.flatMap((id) => {
    const action = registered.get(id);
    return action && action.appliesTo(item, host) ? [action] : [];
  });
}

const any = () => true;

// Collections and folders run through the runner of their directory area.
registerAction({ id: "run", label: actionTexts.run, writes: false, appliesTo: (item) => item.kind === "request", perform: (item, host) => host.run(item) });
registerAction({ id: "rename", label: actionTexts.rename, writes: true, appliesTo: any, perform: (item, host) => host.rename(item) });
registerAction({
  id: "new-request",
  label: actionTexts["new-request"],
  writes: false,
  protocolMenu: true,
  appliesTo: any,
  perform: (item, host, entry) => host.newRequest(item, entry ?? "HTTP"),
});
registerAction({ id: "new-folder", label: actionTexts["new-folder"], writes: true, appliesTo: any, perform: (item, host) => host.newFolder(item) });
// Other items are downloaded, which the export issue builds.
registerAction({ id: "duplicate", label: actionTexts.duplicate, writes: false, appliesTo: (item) => item.kind === "request", perform: (item, host) => host.duplicate(item) });
registerAction({ id: "share", label: actionTexts.share, writes: false, appliesTo: any, perform: (item, host) => host.share(item) });
registerAction({ id: "settings", label: actionTexts.settings, writes: false, appliesTo: any, perform: (item, host) => host.settings(item) });
registerAction({ id: "delete", label: actionTexts.delete, writes: true, appliesTo: any, perform: (item, host) => host.remove(item) });
