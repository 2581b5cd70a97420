// Where the editor's parts plug in: a panel per tab (for every protocol, or for some), and the
// field of the request line that names the target. The frame shows a tab only once a panel for it
// is registered, so each protocol's editor adds its tabs without touching the frame.
import type { ComponentType } from "react";
import type { DraftPatch, ProtocolLabel, RequestDraft, RequestSettings, ScopeLink } from "../../requests/model";
import { editorTabs } from "./tabs";

/** What every panel is given: the request, its settings as read, and the ways to change them. */
export interface EditorPanelProps {
  draft: RequestDraft;
  settings: RequestSettings;
  /** The request's collection and folders, top first (empty when it has no place yet). */
  chain: readonly ScopeLink[];
  /** The values a send resolves with, read when called. */
  variables(): Record<string, string>;
  canWrite: boolean;
  onPatch(patch: DraftPatch): void;
  onSettings(change: (settings: RequestSettings) => RequestSettings, patch?: DraftPatch): void;
}

export type EditorPanel = ComponentType<EditorPanelProps>;

interface Entry {
  panel: EditorPanel;
  protocols: readonly ProtocolLabel[] | null;
}

const panels = new Map<string, Entry[]>();

/**
 * Registers the panel of a tab. Without `protocols` it serves every protocol that has the tab; a
 * panel registered for named protocols wins over one for all, and a later one over an earlier.
 */
export function registerEditorPanel(tab: string, panel: EditorPanel, protocols: readonly ProtocolLabel[] | null = null): void {
  panels.set(tab, [...(panels.get(tab) ?? []), { panel, protocols }]);
}

export function editorPanel(protocol: ProtocolLabel, tab: string): EditorPanel | undefined {
  const entries = panels.get(tab) ?? [];
  const own = entries.filter((e) => e.protocols?.includes(protocol)).at(-1);
  return (own ?? entries.filter((e) => e.protocols === null).at(-1))?.panel;
}

/** The protocol's tabs that have a panel, in the protocol's order. */
export function shownTabs(protocol: ProtocolLabel): string[] {
  return editorTabs(protocol).filter((tab) => editorPanel(protocol, tab) !== undefined);
}

/** A panel beside the editor; the request tab shows one side panel at a time. */
export interface SidePanel {
  id: string;
  label: string;
  /** The text of its button beside the editor tabs, when the label is too long for one. */
  short?: string;
  /** The protocols it is offered for; null for all. */
  protocols: readonly ProtocolLabel[] | null;
  component: EditorPanel;
}

const sidePanelList: SidePanel[] = [];

/** The id the request variables panel registers under; Mod Shift V toggles it once it exists. */
export const variablesSidePanelId = "variables";

/** Registers a side panel; a later registration with the same id replaces the earlier one in its place. */
export function registerSidePanel(panel: SidePanel): void {
  const at = sidePanelList.findIndex((p) => p.id === panel.id);
  if (at >= 0) sidePanelList[at] = panel;
  else sidePanelList.push(panel);
}

export function sidePanel(id: string | null): SidePanel | undefined {
  return sidePanelList.find((p) => p.id === id);
}

/** The side panels a request of this protocol offers, in registration order. */
export function sidePanelsFor(protocol: ProtocolLabel): SidePanel[] {
  return sidePanelList.filter((p) => p.protocols === null || p.protocols.includes(protocol));
}

/** The part of the request line after the protocol and method: the URL, or a protocol's own target. */
export interface LineFieldProps {
  draft: RequestDraft;
  settings: RequestSettings;
  onPatch(patch: DraftPatch): void;
  onSettings(change: (settings: RequestSettings) => RequestSettings, patch?: DraftPatch): void;
}

const lineFields = new Map<ProtocolLabel, ComponentType<LineFieldProps>>();

export function registerLineField(protocols: readonly ProtocolLabel[], field: ComponentType<LineFieldProps>): void {
  for (const protocol of protocols) lineFields.set(protocol, field);
}

export function lineField(protocol: ProtocolLabel): ComponentType<LineFieldProps> | undefined {
  return lineFields.get(protocol);
}
