// What other parts of the Flows workspace plug into the editor: commands (buttons and keys), side
// panels, sections, inspector tabs and the source of run states. Nothing registered, nothing shown.
import { useSyncExternalStore, type ComponentType } from "react";
import type { Flow, FlowNode } from "../model/records";

export interface EditorContext {
  flow: Flow | undefined;
  /** The selected node, when a node is selected. */
  node: FlowNode | undefined;
}

export interface Command {
  id: string;
  label: string;
  /** Shown in menus and the shortcuts list, e.g. "Cmd/Ctrl S". */
  keys?: string;
  enabled?: (context: EditorContext) => boolean;
  run: (context: EditorContext) => void;
}

export type PanelId = "Build with AI" | "Inspector" | "Run" | "Console" | "Docs";
export type SectionId = "Builder" | "Runs" | "Versions" | "Settings";
export type InspectorTabId = "Settings" | "Inputs" | "Outputs";

export const panelOrder: readonly PanelId[] = ["Build with AI", "Inspector", "Run", "Console", "Docs"];
export const sectionOrder: readonly SectionId[] = ["Builder", "Runs", "Versions", "Settings"];
export const inspectorTabOrder: readonly InspectorTabId[] = ["Settings", "Inputs", "Outputs"];

export interface PanelProps extends EditorContext {
  close: () => void;
}
export interface SectionProps {
  flow: Flow;
}
export interface InspectorTabProps {
  flow: Flow;
  node: FlowNode;
}

export type NodeRunState = "success" | "failed" | "handled" | "skipped" | "paused" | "running";
export type ConnectionRunState = "taken" | "failed" | "idle";

export interface RunStates {
  nodes: Readonly<Record<string, NodeRunState>>;
  connections: Readonly<Record<string, ConnectionRunState>>;
}

/** The last run's states of a flow's steps and connections; undefined when it has none. */
export type RunStateSource = (flow: Flow) => RunStates | undefined;

interface Registry {
  commands: Map<string, Command>;
  panels: Map<PanelId, ComponentType<PanelProps>>;
  sections: Map<SectionId, ComponentType<SectionProps>>;
  tabs: Map<InspectorTabId, ComponentType<InspectorTabProps>>;
  runStates: RunStateSource | undefined;
}

const registry: Registry = { commands: new Map(), panels: new Map(), sections: new Map(), tabs: new Map(), runStates: undefined };
let version = 0;
const listeners = new Set<() => void>();

function changed(): void {
  version += 1;
  for (const listener of listeners) listener();
}

function add<K, V>(map: Map<K, V>, key: K, value: V): () => void {
  map.set(key, value);
  changed();
  return () => {
    if (map.get(key) === value) map.delete(key);
    changed();
  };
}

export const registerCommand = (command: Command): (() => void) => add(registry.commands, command.id, command);
export const registerPanel = (id: PanelId, view: ComponentType<PanelProps>): (() => void) => add(registry.panels, id, view);
export const registerSection = (id: SectionId, view: ComponentType<SectionProps>): (() => void) => add(registry.sections, id, view);
export const registerInspectorTab = (id: InspectorTabId, view: ComponentType<InspectorTabProps>): (() => void) => add(registry.tabs, id, view);

export function registerRunStates(source: RunStateSource): () => void {
  registry.runStates = source;
  changed();
  return () => {
    if (registry.runStates === source) registry.runStates = undefined;
    changed();
  };
}

export const command = (id: string): Command | undefined => registry.commands.get(id);
export const panel = (id: PanelId) => registry.panels.get(id);
export const section = (id: SectionId) => registry.sections.get(id);
export const inspectorTab = (id: InspectorTabId) => registry.tabs.get(id);
export const runStatesOf = (flow: Flow): RunStates | undefined => registry.runStates?.(flow);

export const panels = (): PanelId[] => panelOrder.filter((id) => registry.panels.has(id));
export const sections = (): SectionId[] => sectionOrder.filter((id) => registry.sections.has(id));
export const inspectorTabs = (): InspectorTabId[] => inspectorTabOrder.filter((id) => registry.tabs.has(id));
export const hasRunStates = (): boolean => registry.runStates !== undefined;

/** Re-renders the caller when anything is registered or removed. */
export function useRegistry(): number {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => version,
  );
}

/** A command's state in `context`: absent when nobody registered it. */
export function runCommand(id: string, context: EditorContext): boolean {
  const found = registry.commands.get(id);
  if (!found || (found.enabled && !found.enabled(context))) return false;
  found.run(context);
  return true;
}

/** Connection states from node states: taken when both ends ran and the target did not fail. */
export function connectionStates(flow: Flow, nodes: Readonly<Record<string, NodeRunState>>): Record<string, ConnectionRunState> {
  const ran = (id: string) => nodes[id] !== undefined && nodes[id] !== "skipped";
  return Object.fromEntries(
    flow.connections.map((c) => [c.id, nodes[c.to] === "failed" ? "failed" : ran(c.from) && ran(c.to) ? "taken" : "idle"]),
  );
}
