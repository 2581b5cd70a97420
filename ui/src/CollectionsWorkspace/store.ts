// The workspace's state, outside the view (which the shell recreates per workspace): selection,
// tabs, drafts and their bases, waiting conflicts, open nodes, the status line, console entries
// and issues. The view part is kept in local storage once the first load has ended.
import { create } from "zustand";
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { Conflict, Resolutions } from "../disk/merge";
import type { RequestDraft } from "../requests/model";
import { type ConsoleEntry, type Issue, issueOf } from "./issues";
import { userTextOf } from "../server/errors";
import { issueTexts, treeTexts } from "./strings";
import { type DrawerTab, type TerminalEntry, firstTerminalEntry } from "./drawer";
import type { TabResponse } from "./send/types";
import type { TreeData } from "./tree";
import { entriesOf, readUnsaved, restorePlan, restoredMessage, writeUnsaved } from "./unsaved";
import { type ScriptScope, type StoredView, defaultDirectoryTab, readView, writeView } from "./viewState";
import { registerBeforeRestart } from "../updates/restart";

export interface Target {
  collectionId: string;
  folderId: string;
}

/** A save stopped by fields both sides changed, waiting for the user's choices. */
export interface PendingConflict {
  base: Request;
  mine: Request;
  theirs: Request;
  conflicts: Conflict[];
  resolutions: Resolutions;
}

export type StatusTone = "info" | "success" | "error";

export interface Status {
  text: string;
  tone: StatusTone;
}

export type SelectedItem = ScriptScope;

export interface CollectionsState {
  organizationId: string;
  workspaceId: string;
  /** The first load has ended: the view may be restored and written from now on. */
  loaded: boolean;
  selectedCollectionId: string | null;
  selectedItem: SelectedItem | null;
  activeRequestId: string | null;
  openTabs: string[];
  drafts: Record<string, RequestDraft>;
  dirty: Record<string, true>;
  targets: Record<string, Target>;
  bases: Record<string, Request>;
  conflicts: Record<string, PendingConflict>;
  conflictDialogFor: string | null;
  openNodes: string[];
  activeTab: string | null;
  directoryTab: string;
  /** The address named something that is not there. */
  notFound: string | null;
  status: Status;
  console: ConsoleEntry[];
  issues: Issue[];
  /** Globals that script runs set; the earliest layer of the values a send resolves with. */
  scriptGlobals: Record<string, string>;
  /** Open requests another user deleted: id -> that user's name. */
  deletedBy: Record<string, string>;
  /** The last session's unsaved drafts were restored (or there were none): from now on they are written. */
  unsavedRestored: boolean;
  drawerOpen: boolean;
  drawerTab: DrawerTab;
  terminal: TerminalEntry[];
  /** The last answer of each request tab, kept with the tab. */
  responses: Record<string, TabResponse>;
  /** The request whose send is running: one per workspace. */
  sendingId: string | null;
}

export const maxConsoleEntries = 200;
export const maxIssues = 100;
export const flashMs = 8_000;

function fresh(organizationId: string, workspaceId: string): CollectionsState {
  return {
    organizationId,
    workspaceId,
    loaded: false,
    selectedCollectionId: null,
    selectedItem: null,
    activeRequestId: null,
    openTabs: [],
    drafts: {},
    dirty: {},
    targets: {},
    bases: {},
    conflicts: {},
    conflictDialogFor: null,
    openNodes: [],
    activeTab: null,
    directoryTab: defaultDirectoryTab,
    notFound: null,
    status: { text: treeTexts.ready, tone: "info" },
    console: [],
    issues: [],
    scriptGlobals: {},
    deletedBy: {},
    unsavedRestored: false,
    drawerOpen: true,
    drawerTab: "Console",
    terminal: [firstTerminalEntry(new Date().toISOString())],
    responses: {},
    sendingId: null,
  };
}

export const useCollectionsStore = create<CollectionsState>(() => fresh("", ""));
const set = useCollectionsStore.setState;
const get = useCollectionsStore.getState;

// The workspace id a server workspace was just created for: entering it keeps the state.
let movingTo: string | null = null;
let flashTimer: ReturnType<typeof setTimeout> | undefined;

/** The view shows this organisation and workspace; another one starts from nothing. */
export function enterWorkspace(organizationId: string, workspaceId: string): void {
  const state = get();
  if (state.organizationId === organizationId && state.workspaceId === workspaceId) return;
  if (movingTo !== null && movingTo === workspaceId && state.organizationId === organizationId) {
    movingTo = null;
    set({ workspaceId });
    return;
  }
  movingTo = null;
  clearTimeout(flashTimer);
  set(fresh(organizationId, workspaceId), true);
}

/** The current workspace's server workspace was created under this id: the state goes along. */
export function moveWorkspaceTo(workspaceId: string): void {
  movingTo = workspaceId;
}

export function resetCollectionsStore(): void {
  movingTo = null;
  clearTimeout(flashTimer);
  set(fresh("", ""), true);
}

/** The status line; a flash goes back to "Ready." after 8 seconds. */
export function setStatus(text: string, tone: StatusTone = "info", flash = true): void {
  clearTimeout(flashTimer);
  set({ status: { text, tone } });
  if (flash) flashTimer = setTimeout(() => set({ status: { text: treeTexts.ready, tone: "info" } }), flashMs);
}

export function addIssue(issue: Issue): void {
  const others = get().issues.filter((i) => !(i.code === issue.code && i.detail === issue.detail));
  set({ issues: [...others, issue].slice(-maxIssues) });
}

export function addConsoleEntry(entry: ConsoleEntry): void {
  set({ console: [...get().console, entry].slice(-maxConsoleEntries) });
}

/** A failed server call: the status line, a console entry and a classified issue. */
export function reportServerError(message: string, error: unknown, code = "MOVRANE-RPC"): void {
  const shown = userTextOf(error, message);
  setStatus(shown, "error");
  addConsoleEntry({ at: new Date().toISOString(), level: "error", source: issueTexts.backend, message, detail: shown });
  addIssue(issueOf(message, error, code));
}

export function setDrawer(open: boolean, tab?: DrawerTab): void {
  set({ drawerOpen: open, ...(tab ? { drawerTab: tab } : {}) });
}

export function clearConsole(): void {
  set({ console: [] });
}

export function clearIssues(): void {
  set({ issues: [] });
}

// Tabs and drafts

export function openTab(id: string, tab: string | null = null): void {
  const state = get();
  const openTabs = state.openTabs.includes(id) ? state.openTabs : [...state.openTabs, id];
  set({ openTabs, activeRequestId: id, selectedItem: null, activeTab: tab ?? state.activeTab, notFound: null });
}

export function closeTab(id: string): void {
  const state = get();
  const at = state.openTabs.indexOf(id);
  if (at < 0) return;
  const openTabs = state.openTabs.filter((t) => t !== id);
  const activeRequestId = state.activeRequestId === id ? (openTabs[Math.min(at, openTabs.length - 1)] ?? null) : state.activeRequestId;
  set({ openTabs, activeRequestId });
}

/** Forgets a request that is gone: its tab, draft, base and marks. */
export function dropRequest(id: string): void {
  closeTab(id);
  const state = get();
  const without = <T,>(record: Record<string, T>) => Object.fromEntries(Object.entries(record).filter(([key]) => key !== id));
  set({
    drafts: without(state.drafts),
    dirty: without(state.dirty),
    targets: without(state.targets),
    bases: without(state.bases),
    conflicts: without(state.conflicts),
    conflictDialogFor: state.conflictDialogFor === id ? null : state.conflictDialogFor,
    responses: without(state.responses),
  });
}

export function putDraft(draft: RequestDraft, dirty: boolean): void {
  const state = get();
  const marks = { ...state.dirty };
  if (dirty) marks[draft.id] = true;
  else delete marks[draft.id];
  set({ drafts: { ...state.drafts, [draft.id]: draft }, dirty: marks });
}

export function setBase(id: string, base: Request): void {
  set({ bases: { ...get().bases, [id]: base } });
}

export function setTarget(id: string, target: Target): void {
  set({ targets: { ...get().targets, [id]: target } });
}

/** After a first save a draft's tab, marks and base move to the id the server gave it. */
export function renameDraft(from: string, to: string): void {
  if (from === to) return;
  const state = get();
  const move = <T,>(record: Record<string, T>) => {
    const next: Record<string, T> = {};
    for (const [key, value] of Object.entries(record)) if (key !== from) next[key] = value;
    if (Object.hasOwn(record, from)) next[to] = record[from];
    return next;
  };
  set({
    openTabs: state.openTabs.map((t) => (t === from ? to : t)),
    activeRequestId: state.activeRequestId === from ? to : state.activeRequestId,
    drafts: move(state.drafts),
    dirty: move(state.dirty),
    targets: move(state.targets),
    bases: move(state.bases),
    conflicts: move(state.conflicts),
    responses: move(state.responses),
    sendingId: state.sendingId === from ? to : state.sendingId,
  });
}

export function setConflict(id: string, pending: PendingConflict | null): void {
  const conflicts = { ...get().conflicts };
  if (pending) conflicts[id] = pending;
  else delete conflicts[id];
  set({ conflicts, conflictDialogFor: pending ? id : get().conflictDialogFor === id ? null : get().conflictDialogFor });
}

export function closeConflictDialog(): void {
  set({ conflictDialogFor: null });
}

export function openConflictDialog(id: string): void {
  if (get().conflicts[id]) set({ conflictDialogFor: id });
}

export function setActiveTab(tab: string): void {
  if (get().activeTab !== tab) set({ activeTab: tab });
}

/** Where a request lives: a draft's target, else its stored record's collection and folder. */
export function placeOf(id: string): Target | null {
  const state = get();
  const target = state.targets[id];
  if (target) return target;
  const base = state.bases[id];
  return base ? { collectionId: base.collectionId, folderId: base.folderId } : null;
}

/** Marks an open request as deleted by someone else, or clears the mark (name null). */
export function markDeletedBy(id: string, name: string | null): void {
  const deletedBy = { ...get().deletedBy };
  if (name === null) {
    if (!Object.hasOwn(deletedBy, id)) return;
    delete deletedBy[id];
  } else deletedBy[id] = name;
  set({ deletedBy });
}

export function setScriptGlobals(globals: Record<string, string>): void {
  set({ scriptGlobals: { ...globals } });
}

// Tree selection

export function selectItem(item: SelectedItem, collectionId: string, directoryTab?: string): void {
  set({ selectedItem: item, selectedCollectionId: collectionId, activeRequestId: null, notFound: null, ...(directoryTab ? { directoryTab } : {}) });
}

export function expandNodes(ids: readonly string[]): void {
  const open = get().openNodes;
  const added = ids.filter((id) => !open.includes(id));
  if (added.length > 0) set({ openNodes: [...open, ...added] });
}

export function toggleNode(id: string): void {
  const open = get().openNodes;
  set({ openNodes: open.includes(id) ? open.filter((n) => n !== id) : [...open, id] });
}

// The stored view

export function viewOf(state: CollectionsState): StoredView {
  return {
    activeRequestId: state.activeRequestId !== null && !state.activeRequestId.startsWith("draft:") ? state.activeRequestId : null,
    activeTab: state.activeTab,
    directoryTab: state.directoryTab,
    openNodeIds: state.openNodes,
    openRequestIds: state.openTabs.filter((id) => !id.startsWith("draft:")),
    selectedCollectionId: state.selectedCollectionId,
    selectedScriptScope: state.selectedItem,
  };
}

export function storedView(): StoredView {
  const { organizationId, workspaceId } = get();
  return readView(organizationId, workspaceId);
}

let lastWritten = "";
useCollectionsStore.subscribe((state) => {
  // Never before the first load: that would wipe the view being restored.
  if (!state.loaded) {
    lastWritten = "";
    return;
  }
  const view = viewOf(state);
  const text = JSON.stringify(view);
  if (text === lastWritten) return;
  lastWritten = text;
  writeView(state.organizationId, state.workspaceId, view);
});

// The unsaved drafts, once the last session's are back (never before: that would wipe them).
let lastDrafts = "";
function writeDrafts(state: CollectionsState): void {
  writeUnsaved(state.organizationId, state.workspaceId, entriesOf(state, new Date().toISOString()));
}
useCollectionsStore.subscribe((state) => {
  if (!state.loaded || !state.unsavedRestored) {
    lastDrafts = "";
    return;
  }
  const key = JSON.stringify([state.organizationId, state.workspaceId, state.drafts, state.dirty, state.openTabs, state.targets]);
  if (key === lastDrafts) return;
  lastDrafts = key;
  writeDrafts(state);
});
// An update's restart writes the list once more, at once, whatever the last write was.
registerBeforeRestart(() => {
  const state = get();
  if (state.loaded && state.unsavedRestored) writeDrafts(state);
});

/** Brings back the last session's unsaved drafts onto the loaded tree, once. */
export function restoreUnsaved(tree: TreeData): void {
  const state = get();
  if (!state.loaded || state.unsavedRestored) return;
  const plan = restorePlan(readUnsaved(state.organizationId, state.workspaceId), tree);
  if (plan.ids.length === 0) {
    set({ unsavedRestored: true });
    return;
  }
  const openTabs = [...state.openTabs, ...plan.newIds.filter((id) => !state.openTabs.includes(id))];
  const dirty = { ...state.dirty };
  for (const id of plan.ids) dirty[id] = true;
  set({
    unsavedRestored: true,
    drafts: { ...state.drafts, ...plan.drafts },
    bases: { ...state.bases, ...plan.bases },
    targets: { ...state.targets, ...plan.targets },
    dirty,
    openTabs,
    activeRequestId: state.activeRequestId ?? openTabs[openTabs.length - 1] ?? null,
  });
  const message = restoredMessage(plan);
  if (message) setStatus(message, "info");
}

export function markLoaded(patch: Partial<CollectionsState>): void {
  set({ ...patch, loaded: true });
}
