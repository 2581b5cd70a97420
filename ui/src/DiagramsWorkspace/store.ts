// The open workspace's diagrams as the browser keeps them: the list (every change rewrites it in
// local storage), the diagram on screen, which saves are running and the one notice per diagram.
// It lives outside the view, which the shell recreates per workspace.
import { create } from "zustand";
import { readStored, writeStored } from "../server/storage";
import { readStoredDiagrams, storageKey, type Diagram, type RemoteRef } from "./diagram";
import type { Notice } from "./saving";
import { saveTexts } from "./strings";

/** The notice key of the home page, where no diagram is open. */
export const homeNoticeKey = "";

export interface DiagramsState {
  workspaceId: string;
  diagrams: Diagram[];
  openId: string | null;
  /** Diagram ids with a save in flight. */
  saving: Readonly<Record<string, true>>;
  /** The one notice of each diagram, and of the home page under `homeNoticeKey`. */
  notices: Readonly<Record<string, Notice>>;
}

export const useDiagramsStore = create<DiagramsState>(() => ({ workspaceId: "", diagrams: [], openId: null, saving: {}, notices: {} }));

const state = () => useDiagramsStore.getState();

/** Reads the workspace's list from storage; nothing is written until the first change. */
export function loadWorkspace(workspaceId: string): void {
  if (state().workspaceId === workspaceId) return;
  useDiagramsStore.setState({ workspaceId, diagrams: readStoredDiagrams(readStored(storageKey(workspaceId))), openId: null, saving: {}, notices: {} });
}

export function diagramById(id: string): Diagram | undefined {
  return state().diagrams.find((d) => d.id === id);
}

export function setNotice(id: string, notice: Notice | null): void {
  const notices = { ...state().notices };
  if (notice) notices[id] = notice;
  else delete notices[id];
  useDiagramsStore.setState({ notices });
}

/** Writes the whole list; when storage refuses it the list stays in memory and the user is told. */
function commit(diagrams: Diagram[]): void {
  const { workspaceId, openId } = state();
  useDiagramsStore.setState({ diagrams });
  const at = openId ?? homeNoticeKey;
  if (!writeStored(storageKey(workspaceId), JSON.stringify(diagrams))) setNotice(at, { tone: "error", text: saveTexts.storageFull });
  else if (state().notices[at]?.text === saveTexts.storageFull) setNotice(at, null);
}

export function addDiagrams(added: Diagram[]): void {
  if (added.length > 0) commit([...state().diagrams, ...added]);
}

export type DiagramChange = Partial<Pick<Diagram, "kind" | "name" | "description" | "source" | "graph">>;

/** A change of the diagram's content: stamped with the time and stored. */
export function changeDiagram(id: string, change: DiagramChange, now: Date = new Date()): Diagram | undefined {
  let changed: Diagram | undefined;
  const diagrams = state().diagrams.map((d) => (d.id === id ? (changed = { ...d, ...change, updatedAt: now.toISOString() }) : d));
  if (changed) commit(diagrams);
  return changed;
}

/** Replaces the content with the server's copy (a reload): not a change of the user's. */
export function replaceDiagram(id: string, next: Diagram): void {
  commit(state().diagrams.map((d) => (d.id === id ? next : d)));
}

export function removeDiagram(id: string): void {
  const { openId } = state();
  commit(state().diagrams.filter((d) => d.id !== id));
  setNotice(id, null);
  if (openId === id) useDiagramsStore.setState({ openId: null });
}

export function openDiagram(id: string | null): void {
  useDiagramsStore.setState({ openId: id });
}

export function setSaving(id: string, saving: boolean): void {
  const next = { ...state().saving };
  if (saving) next[id] = true;
  else delete next[id];
  useDiagramsStore.setState({ saving: next });
}

/**
 * A save's answer: the server's id and version. When the user has meanwhile left for another
 * workspace, the answer goes into that workspace's stored list, so the next save is an update.
 */
export function storeRemote(workspaceId: string, id: string, remote: RemoteRef): void {
  if (state().workspaceId === workspaceId) {
    commit(state().diagrams.map((d) => (d.id === id ? { ...d, remote } : d)));
    return;
  }
  const key = storageKey(workspaceId);
  const stored = readStoredDiagrams(readStored(key));
  writeStored(key, JSON.stringify(stored.map((d) => (d.id === id ? { ...d, remote } : d))));
}

/** True when some diagram of the list already is this server diagram. */
export function knowsRemote(remoteId: string): boolean {
  return state().diagrams.some((d) => d.remote?.id === remoteId);
}
