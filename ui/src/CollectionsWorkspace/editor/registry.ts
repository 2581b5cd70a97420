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
