// Where the Flows workspace keeps its local copies: the workspace key and the storage key of each
// list, and readers that take anything unreadable as absent.
import { readStored, readStoredJson, removeStored } from "../../server/storage";
import { readFlows, type Flow } from "./records";

export function workspaceKey(organizationId: string, workspaceId: string): string {
  return `${organizationId || "local-org"}:${workspaceId || "workspace-none"}`;
}

export const storageKeys = {
  flows: (workspace: string) => `quelvar.flows.userFlows.v1:${workspace}`,
  activeFlowId: (workspace: string) => `quelvar.flows.activeFlowId.v1:${workspace}`,
  // Per workspace too, so one workspace's delete pass never acts on another's flows.
  dirtyFlowIds: (workspace: string) => `quelvar.flows.dirtyFlowIds.v1:${workspace}`,
  deletedFlowIds: (workspace: string) => `quelvar.flows.deletedFlowIds.v1:${workspace}`,
  /** Session storage: "{workspace key}|{flow id}". */
  openInBuilder: "quelvar.flows.openInBuilder.v1",
  runResultOpenMode: "quelvar.flows.runResultOpenMode.v1",
  pins: (workspace: string, flowId: string) => `quelvar.flows.pins.v1:${workspace}:${flowId}`,
  breakpoints: (workspace: string, flowId: string) => `quelvar.flows.breakpoints.v1:${workspace}:${flowId}`,
} as const;

const readJson = (key: string): unknown => readStoredJson(key);

function readIds(key: string): string[] {
  const value = readJson(key);
  return Array.isArray(value) ? [...new Set(value.filter((id): id is string => typeof id === "string" && id !== ""))] : [];
}

export const readStoredFlows = (workspace: string): Flow[] => readFlows(readJson(storageKeys.flows(workspace)));
export const readDirtyIds = (workspace: string): string[] => readIds(storageKeys.dirtyFlowIds(workspace));
export const readDeletedIds = (workspace: string): string[] => readIds(storageKeys.deletedFlowIds(workspace));
export const readBreakpoints = (workspace: string, flowId: string): string[] => readIds(storageKeys.breakpoints(workspace, flowId));

export function readActiveFlowId(workspace: string): string | null {
  const id = readStored(storageKeys.activeFlowId(workspace))?.trim() ?? "";
  return id !== "" ? id : null;
}

/** Pinned step outputs: step id to output JSON text. */
export function readPins(workspace: string, flowId: string): Record<string, string> {
  const value = readJson(storageKeys.pins(workspace, flowId));
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
}

export type RunResultOpenMode = "auto" | "errors" | "manual";

export function readRunResultOpenMode(): RunResultOpenMode {
  const mode = readStored(storageKeys.runResultOpenMode);
  return mode === "auto" || mode === "errors" ? mode : "manual";
}

/** The flow another workspace asked to open here, read once: the request is removed whichever workspace it named. */
export function takeOpenInBuilder(workspace: string): string | null {
  const value = readStored(storageKeys.openInBuilder, "sessionStorage");
  if (value === null) return null;
  removeStored(storageKeys.openInBuilder, "sessionStorage");
  const at = value.lastIndexOf("|");
  if (at < 0 || value.slice(0, at) !== workspace) return null;
  const id = value.slice(at + 1);
  return id !== "" ? id : null;
}
