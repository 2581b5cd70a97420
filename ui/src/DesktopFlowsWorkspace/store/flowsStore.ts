// The Flows workspace's store: the open workspace's flows, the open flow, and the ids changed or
// deleted since the last sync. Every change is written to the browser's storage at once, under
// that workspace's keys; switching workspaces reads the other's copies and writes nothing.
import { create } from "zustand";
import { writeStored } from "../../server/storage";
import { isUuid } from "../../CollectionsWorkspace/routes";
import { emptyFlow, publishedLabelFor, type Flow, type FlowStatus } from "../model/records";
import { readActiveFlowId, readDeletedIds, readDirtyIds, readStoredFlows, storageKeys } from "../model/storage";
import { modelTexts } from "../strings";
import { builtinTemplate, flowFromTemplate } from "../templates/builtins";
import { setOutputLabels as relabel } from "../editor/editing";

export interface FlowsState {
  /** The workspace key the lists belong to; null before a workspace is open. */
  workspace: string | null;
  flows: Flow[];
  activeFlowId: string | null;
  dirtyIds: string[];
  deletedIds: string[];
  /** The browser refused to keep the flows; shown once. */
  storageRefused: boolean;
  storageNoticeSeen: boolean;

  switchWorkspace(workspace: string): void;
  create(): Flow;
  createFromTemplate(templateId: string): Flow | undefined;
  open(id: string | null): void;
  update(id: string, change: (flow: Flow) => Flow): void;
  remove(id: string): void;
  setStatus(id: string, status: FlowStatus): void;
  setOutputLabels(flowId: string, nodeId: string, labels: readonly string[]): void;
  dismissStorageNotice(): void;
}

const now = (): string => new Date().toISOString();
const touched = (flow: Flow): Flow => ({ ...flow, touchedAt: now() });
const withId = (ids: readonly string[], id: string): string[] => (ids.includes(id) ? [...ids] : [...ids, id]);

export const useFlowsStore = create<FlowsState>((set, get) => {
  const added = (flow: Flow): Flow => {
    const made = touched(flow);
    set((s) => ({ flows: [...s.flows, made], activeFlowId: made.id, dirtyIds: withId(s.dirtyIds, made.id) }));
    return made;
  };
  const changeFlow = (id: string, change: (flow: Flow) => Flow) => {
    const { flows } = get();
    const at = flows.findIndex((f) => f.id === id);
    if (at < 0) return;
    const next = change(flows[at]!);
    if (next === flows[at]) return;
    set((s) => ({ flows: s.flows.map((f) => (f.id === id ? touched(next) : f)), dirtyIds: withId(s.dirtyIds, id) }));
  };
  return {
    workspace: null,
    flows: [],
    activeFlowId: null,
    dirtyIds: [],
    deletedIds: [],
    storageRefused: false,
    storageNoticeSeen: false,

    switchWorkspace(workspace) {
      if (get().workspace === workspace) return;
      const flows = readStoredFlows(workspace);
      const active = readActiveFlowId(workspace);
      set({
        workspace,
        flows,
        activeFlowId: active !== null && flows.some((f) => f.id === active) ? active : null,
        dirtyIds: readDirtyIds(workspace),
        deletedIds: readDeletedIds(workspace),
      });
    },
    create: () => added(emptyFlow(modelTexts.untitledNumbered(get().flows.length + 1))),
    createFromTemplate(templateId) {
      const template = builtinTemplate(templateId);
      return template ? added(flowFromTemplate(template, get().flows.length + 1)) : undefined;
    },
    open(id) {
      set((s) => ({
        activeFlowId: id,
        flows: id === null ? s.flows : s.flows.map((f) => (f.id === id ? touched(f) : f)),
      }));
    },
    update: changeFlow,
    remove(id) {
      set((s) => ({
        flows: s.flows.filter((f) => f.id !== id),
        activeFlowId: s.activeFlowId === id ? null : s.activeFlowId,
        dirtyIds: s.dirtyIds.filter((d) => d !== id),
        // Only the server's flows need deleting there.
        deletedIds: isUuid(id) ? withId(s.deletedIds, id) : s.deletedIds,
      }));
    },
    setStatus(id, status) {
      changeFlow(id, (flow) => (flow.status === status ? flow : { ...flow, status, publishedLabel: publishedLabelFor(status) }));
    },
    setOutputLabels(flowId, nodeId, labels) {
      changeFlow(flowId, (flow) => relabel(flow, nodeId, labels));
    },
    dismissStorageNotice: () => set({ storageRefused: false, storageNoticeSeen: true }),
  };
});

// The local copies follow every change of the four lists, except the one a workspace switch makes.
useFlowsStore.subscribe((state, before) => {
  const workspace = state.workspace;
  if (workspace === null || workspace !== before.workspace) return;
  let refused = false;
  if (state.flows !== before.flows) refused = !writeStored(storageKeys.flows(workspace), JSON.stringify(state.flows));
  if (state.activeFlowId !== before.activeFlowId) writeStored(storageKeys.activeFlowId(workspace), state.activeFlowId ?? "");
  if (state.dirtyIds !== before.dirtyIds) writeStored(storageKeys.dirtyFlowIds(workspace), JSON.stringify(state.dirtyIds));
  if (state.deletedIds !== before.deletedIds) writeStored(storageKeys.deletedFlowIds(workspace), JSON.stringify(state.deletedIds));
  if (refused && !state.storageNoticeSeen && !state.storageRefused) useFlowsStore.setState({ storageRefused: true });
});

export const activeFlow = (state: FlowsState): Flow | undefined => state.flows.find((f) => f.id === state.activeFlowId);
