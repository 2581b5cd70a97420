// The environment chosen for the workspace (kept in local storage, read back through the editor's
// `selectedEnvironmentId`) and the variables side panel: open or not, and the row to focus.
import { create } from "zustand";
import { noEnvironment, selectedEnvironmentKey } from "../editor/variables";

export interface PanelState {
  /** Bumped on every write of the selection, so views read it again. */
  selection: number;
  open: boolean;
  /** The environment variable row to bring into view and focus. */
  focusKey: string | null;
}

export const useEnvironmentPanel = create<PanelState>(() => ({ selection: 0, open: false, focusKey: null }));

export function selectEnvironment(organizationId: string, workspaceId: string, id: string): void {
  try {
    localStorage.setItem(selectedEnvironmentKey(organizationId, workspaceId), id === "" ? noEnvironment : id);
  } catch {
    // Storage may be full or refused; the choice then lasts for this render only.
  }
  useEnvironmentPanel.setState((s) => ({ selection: s.selection + 1 }));
}

export function setPanelOpen(open: boolean, focusKey: string | null = null): void {
  useEnvironmentPanel.setState({ open, focusKey });
}

export function togglePanel(): void {
  useEnvironmentPanel.setState((s) => ({ open: !s.open, focusKey: null }));
}

export type EnvironmentDialog = { kind: "create" } | { kind: "group"; groupId: string } | { kind: "delete"; environmentId: string } | null;

export const useEnvironmentDialog = create<{ dialog: EnvironmentDialog }>(() => ({ dialog: null }));

export function openEnvironmentDialog(dialog: EnvironmentDialog): void {
  useEnvironmentDialog.setState({ dialog });
}

/** Request id → the names its scripts set in its last run, for the variables panel. */
export const useLastRun = create<{ variablesSet: Record<string, string[]> }>(() => ({ variablesSet: {} }));

export function recordScriptRun(requestId: string, names: readonly string[]): void {
  useLastRun.setState((s) => ({ variablesSet: { ...s.variablesSet, [requestId]: [...names] } }));
}
