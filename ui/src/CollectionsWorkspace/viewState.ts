// The workspace's view as the page keeps it between visits, under
// "quelvar:collections-view:{org}:{ws}": what was open and selected. Unreadable parts give defaults.
import { readStored, writeStored } from "../server/storage";

export interface ScriptScope {
  kind: "collection" | "folder";
  id: string;
}

export interface StoredView {
  activeRequestId: string | null;
  activeTab: string | null;
  directoryTab: string;
  openNodeIds: string[];
  openRequestIds: string[];
  selectedCollectionId: string | null;
  selectedScriptScope: ScriptScope | null;
}

export const maxOpenNodes = 250;
export const maxOpenRequests = 20;
export const defaultDirectoryTab = "Overview";

export function viewKey(organizationId: string, workspaceId: string): string {
  return `quelvar:collections-view:${organizationId}:${workspaceId || "workspace-none"}`;
}

export function emptyView(): StoredView {
  return {
    activeRequestId: null,
    activeTab: null,
    directoryTab: defaultDirectoryTab,
    openNodeIds: [],
    openRequestIds: [],
    selectedCollectionId: null,
    selectedScriptScope: null,
  };
}

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === "string" && item !== "") : []);

export function readView(organizationId: string, workspaceId: string): StoredView {
  const stored = readStored(viewKey(organizationId, workspaceId));
  let value: unknown;
  try {
    value = stored === null ? null : JSON.parse(stored);
  } catch {
    value = null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return emptyView();
  const record = value as Record<string, unknown>;
  const scope = record.selectedScriptScope as Record<string, unknown> | null | undefined;
  const scopeOk = typeof scope === "object" && scope !== null && (scope.kind === "collection" || scope.kind === "folder") && text(scope.id) !== null;
  return {
    activeRequestId: text(record.activeRequestId),
    activeTab: text(record.activeTab),
    directoryTab: text(record.directoryTab) ?? defaultDirectoryTab,
    openNodeIds: texts(record.openNodeIds).slice(0, maxOpenNodes),
    openRequestIds: texts(record.openRequestIds).slice(-maxOpenRequests),
    selectedCollectionId: text(record.selectedCollectionId),
    selectedScriptScope: scopeOk ? { kind: scope.kind as ScriptScope["kind"], id: scope.id as string } : null,
  };
}

export function writeView(organizationId: string, workspaceId: string, view: StoredView): void {
  const limited: StoredView = {
    ...view,
    openNodeIds: view.openNodeIds.slice(0, maxOpenNodes),
    openRequestIds: view.openRequestIds.slice(-maxOpenRequests),
  };
  writeStored(viewKey(organizationId, workspaceId), JSON.stringify(limited));
}
