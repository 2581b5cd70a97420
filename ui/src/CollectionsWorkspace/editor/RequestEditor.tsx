// The body of a request tab: the request line, the row of editor tabs with their counts and
// content marks, and the open tab's panel. Panels come from the registry (see panels.ts).
import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { protocolChoicePatch, readRequestSettings, type DraftPatch, type ProtocolLabel, type RequestDraft, type RequestSettings, type ScopeLink } from "../../requests/model";
import type { Context } from "../operations";
import { SendButton } from "../send/SendButton";
import { setActiveTab, useCollectionsStore } from "../store";
import { editSettings, patchDraft } from "./edit";
import "./panels";
import { editorPanel, shownTabs } from "./registry";
import { RequestLine } from "./RequestLine";
import { lineTexts } from "./strings";
import { bodyTab, defaultTab, showsBodyEditor, tabAfterSwitch, tabLabel, tabMark } from "./tabs";
import { currentVariables } from "./variables";
import { FieldVariablesContext } from "./fields";
import { environmentGroupsQuery, environmentsQuery, treeQueriesVersion } from "../data";
import { fieldVariablesFor } from "../environments/fieldVariables";
import { useLocalEnv } from "../environments/localEnv";
import { useEnvironmentPanel } from "../environments/selection";

import "./editor.css";

export interface RequestEditorProps {
  draft: RequestDraft;
  chain: readonly ScopeLink[];
  context: Context;
  canWrite: boolean;
  saving: boolean;
  hasBase: boolean;
  onSave(): void;
  onHistory(): void;
}

/** The tab to show: the open one when this protocol shows it, else its default, else its first. */
export function shownTab(protocol: ProtocolLabel, open: string | null): string | undefined {
  const tabs = shownTabs(protocol);
  if (open !== null && tabs.includes(open)) return open;
  return tabs.includes(defaultTab(protocol)) ? defaultTab(protocol) : tabs[0];
}

export function RequestEditor({ draft, chain, context, canWrite, saving, hasBase, onSave, onHistory }: RequestEditorProps) {
  const settings = useMemo(() => readRequestSettings(draft.settingsJson), [draft.settingsJson]);
  const openTab = useCollectionsStore((s) => s.activeTab);
  const tab = shownTab(draft.protocol, openTab);
  const Panel = tab !== undefined ? editorPanel(draft.protocol, tab) : undefined;
  // The Tests tab keeps the body in view under its checks: what is checked is often what is sent.
  const body = bodyTab(draft.protocol);
  const BodyBelow = tab === "Tests" && showsBodyEditor(draft.protocol, tab) ? editorPanel(draft.protocol, body) : undefined;
  const id = draft.id;
  const onPatch = (patch: DraftPatch) => patchDraft(id, patch);
  const onSettings = (change: (s: RequestSettings) => RequestSettings, patch?: DraftPatch) => editSettings(id, change, patch);
  // The fields read the layers when they draw; these say when a layer changed and they must draw again.
  const groups = useQuery(environmentGroupsQuery(context.organizationId, context.workspaceId)).dataUpdatedAt;
  const environments = useQuery(environmentsQuery(context.organizationId, context.workspaceId)).dataUpdatedAt;
  const local = useLocalEnv((s) => s.values);
  const selection = useEnvironmentPanel((s) => s.selection);
  const globals = useCollectionsStore((s) => s.scriptGlobals);
  const tree = treeQueriesVersion(context);
  const fieldVariables = useMemo(
    () => fieldVariablesFor(draft, context),
    [draft, context, groups, environments, local, selection, globals, tree],
  );

  return (
    <FieldVariablesContext.Provider value={fieldVariables}>
      <RequestLine
        draft={draft}
        settings={settings}
        canWrite={canWrite}
        saving={saving}
        hasBase={hasBase}
        onPatch={onPatch}
        onSettings={onSettings}
        onProtocol={(protocol) => {
          onPatch(protocolChoicePatch(draft, protocol));
          setActiveTab(tabAfterSwitch(protocol, tab ?? null));
        }}
        onMethod={(method) => {
          onPatch({ method });
          if (method === "GET" && tab === "Body") setActiveTab("Params");
        }}
        onSave={onSave}
        onHistory={onHistory}
        send={<SendButton context={context} requestId={id} />}
      />
      <div className="editor-tabs" role="tablist" aria-label={lineTexts.tabs}>
        {shownTabs(draft.protocol).map((name) => {
          const marked = tabMark(name, draft, settings);
          return (
            <button
              key={name}
              type="button"
              role="tab"
              className="editor-tab"
              data-tab={name}
              data-mark={marked}
              aria-selected={name === tab}
              onClick={() => setActiveTab(name)}
            >
              {tabLabel(name, draft, settings)}
              {marked && <span className="tab-mark" aria-hidden="true" title={lineTexts.contentMark} />}
            </button>
          );
        })}
      </div>
      {Panel && (
        <div className="editor-panel" role="tabpanel" data-panel={tab}>
          <Panel
            key={`${id}:${tab}`}
            draft={draft}
            settings={settings}
            chain={chain}
            canWrite={canWrite}
            variables={() => currentVariables(draft, context)}
            onPatch={onPatch}
            onSettings={onSettings}
          />
          {BodyBelow && (
            <section className="editor-body-below" aria-label={tabLabel(body, draft, settings)} data-panel={body}>
              <BodyBelow
                key={`${id}:${body}`}
                draft={draft}
                settings={settings}
                chain={chain}
                canWrite={canWrite}
                variables={() => currentVariables(draft, context)}
                onPatch={onPatch}
                onSettings={onSettings}
              />
            </section>
          )}
        </div>
      )}
    </FieldVariablesContext.Provider>
  );
}
