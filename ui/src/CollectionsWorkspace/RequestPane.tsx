// The right side of the workspace: the open request tabs with their unsaved marks and the active
// request's editor; or, for a selected collection or folder, its directory area.
import { useState } from "react";
import { displayName } from "../requests/model";
import type { PresenceEntry } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { openThreadCount } from "./comments";
import { useRequestComments } from "./CommentsDialog";
import { restoreDeleted } from "./live";
import { PresenceBar } from "./PresenceBar";
import { RequestEditor } from "./editor/RequestEditor";
import { ResponsePanel } from "./response/ResponsePanel";
import { requestChain } from "./editor/variables";
import { updateScope, type Context } from "./operations";
import { RunnerDialog } from "./RunnerDialog";
import { ContractPanel } from "../run/contract/ContractPanel";
import { placeOf, useCollectionsStore } from "./store";
import { commentTexts, contractTexts, liveTexts, runnerTexts } from "./strings";
import type { TreeData } from "./tree";

const tabsLabel = "Open requests";

export interface RequestPaneProps {
  context: Context;
  tree: TreeData;
  canWrite: boolean;
  saving: boolean;
  onActivate(id: string): void;
  onClose(id: string): void;
  onSave(id: string): void;
  onHistory(id: string): void;
  /** The selected collection's or folder's name and directory tab, when no request is active. */
  directory: { name: string; tab: string; collectionId: string; folderId?: string } | null;
  /** The others on the active request. */
  presence: readonly PresenceEntry[];
  onComments(id: string): void;
}

export function RequestPane({ context, tree, canWrite, saving, onActivate, onClose, onSave, onHistory, directory, presence, onComments }: RequestPaneProps) {
  const openTabs = useCollectionsStore((s) => s.openTabs);
  const drafts = useCollectionsStore((s) => s.drafts);
  const dirty = useCollectionsStore((s) => s.dirty);
  const bases = useCollectionsStore((s) => s.bases);
  const activeId = useCollectionsStore((s) => s.activeRequestId);
  const deletedBy = useCollectionsStore((s) => s.deletedBy);
  const active = activeId !== null ? drafts[activeId] : undefined;
  const comments = useRequestComments(active && bases[active.id] ? active.id : null);
  const [running, setRunning] = useState<{ collectionId: string; folderId?: string } | null>(null);
  const runCollection = running ? tree.collections.find((c) => c.id === running.collectionId) : undefined;
  const selectedCollection = directory && directory.folderId === undefined ? tree.collections.find((c) => c.id === directory.collectionId) : undefined;

  return (
    <section className="request-pane">
      {openTabs.length > 0 && (
        <div className="request-tabs" role="tablist" aria-label={tabsLabel}>
          {openTabs.map((id) => {
            const draft = drafts[id];
            const name = displayName(draft?.name ?? "");
            return (
              <div key={id} className={`request-tab${id === activeId ? " active" : ""}`}>
                <button type="button" role="tab" aria-selected={id === activeId} onClick={() => onActivate(id)}>
                  {name}
                  {dirty[id] && (
                    <span className="unsaved-mark" role="img" aria-label="Unsaved changes" title="Unsaved changes">
                      ●
                    </span>
                  )}
                </button>
                <button type="button" className="icon" aria-label={`Close ${name}`} onClick={() => onClose(id)}>
                  ×
                </button>
              </div>
            );
          })}
        </div>
      )}
      {active ? (
        <div className="request-body" role="tabpanel" data-request={active.id}>
          <div className="request-head">
            <PresenceBar others={presence} />
            {bases[active.id] && (
              <button type="button" className="comments-button" onClick={() => onComments(active.id)}>
                {commentTexts.button(openThreadCount(comments.data ?? []))}
              </button>
            )}
          </div>
          {Object.hasOwn(deletedBy, active.id) && (
            <div className="deleted-elsewhere" role="alert">
              <span>{liveTexts.deletedBy(deletedBy[active.id])}</span>
              <button type="button" disabled={!canWrite} onClick={() => void restoreDeleted(context, active.id)}>
                {liveTexts.restore}
              </button>
            </div>
          )}
          <RequestEditor
            draft={active}
            chain={requestChain(tree, placeOf(active.id))}
            context={context}
            canWrite={canWrite}
            saving={saving}
            hasBase={bases[active.id] !== undefined}
            onSave={() => onSave(active.id)}
            onHistory={() => onHistory(active.id)}
          />
          <ResponsePanel context={context} draft={active} canWrite={canWrite} />
        </div>
      ) : directory ? (
        <div className="directory-area">
          <h2>{directory.name}</h2>
          <p className="directory-tab">{directory.tab}</p>
          <button type="button" className="primary" onClick={() => setRunning({ collectionId: directory.collectionId, folderId: directory.folderId })}>
            {runnerTexts.open}
          </button>
          {selectedCollection && (
            <ContractPanel
              key={selectedCollection.id}
              settingsJson={selectedCollection.settingsJson}
              canWrite={canWrite}
              onSave={async (settingsJson) => (await updateScope(context, selectedCollection, { settingsJson }, contractTexts.saved)) !== null}
            />
          )}
        </div>
      ) : null}
      {running && runCollection && (
        <RunnerDialog
          context={context}
          collection={runCollection}
          folderId={running.folderId}
          folders={tree.folders.get(runCollection.id) ?? []}
          requests={tree.requests.get(runCollection.id) ?? []}
          onClose={() => setRunning(null)}
        />
      )}
    </section>
  );
}
