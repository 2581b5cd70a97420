// The right side of the workspace: the open request tabs with their unsaved marks, and the active
// request's line (method and URL, through the draft patch rule) with Save and History; or, for a
// selected collection or folder, its directory area.
import { applyDraftPatch, displayName, hasMethodSelector, httpMethods, type RequestDraft } from "../requests/model";
import { putDraft, useCollectionsStore } from "./store";
import { historyTexts, saveTexts } from "./strings";

const tabsLabel = "Open requests";

export interface RequestPaneProps {
  canWrite: boolean;
  saving: boolean;
  onActivate(id: string): void;
  onClose(id: string): void;
  onSave(id: string): void;
  onHistory(id: string): void;
  /** The selected collection's or folder's name and directory tab, when no request is active. */
  directory: { name: string; tab: string } | null;
}

export function RequestPane({ canWrite, saving, onActivate, onClose, onSave, onHistory, directory }: RequestPaneProps) {
  const openTabs = useCollectionsStore((s) => s.openTabs);
  const drafts = useCollectionsStore((s) => s.drafts);
  const dirty = useCollectionsStore((s) => s.dirty);
  const bases = useCollectionsStore((s) => s.bases);
  const activeId = useCollectionsStore((s) => s.activeRequestId);
  const active = activeId !== null ? drafts[activeId] : undefined;

  const patch = (draft: RequestDraft, change: Partial<RequestDraft>) => putDraft(applyDraftPatch(draft, change), true);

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
          <form
            className="request-line"
            onSubmit={(event) => {
              event.preventDefault();
              onSave(active.id);
            }}
          >
            {hasMethodSelector(active.protocol) ? (
              <select aria-label={saveTexts.methodLabel} value={active.method} onChange={(event) => patch(active, { method: event.target.value })}>
                {[...new Set([...httpMethods, active.method].filter((m) => m !== ""))].map((method) => (
                  <option key={method} value={method}>
                    {method}
                  </option>
                ))}
              </select>
            ) : (
              <span className="request-protocol">{active.protocol}</span>
            )}
            <input
              className="request-url"
              aria-label={saveTexts.urlLabel}
              placeholder={saveTexts.urlPlaceholder}
              value={active.url}
              onChange={(event) => patch(active, { url: event.target.value })}
            />
            <button type="submit" className="primary" disabled={!canWrite || saving}>
              {saving ? saveTexts.saving : saveTexts.save}
            </button>
            <button type="button" disabled={!bases[active.id]} onClick={() => onHistory(active.id)}>
              {historyTexts.open}
            </button>
          </form>
        </div>
      ) : directory ? (
        <div className="directory-area">
          <h2>{directory.name}</h2>
          <p className="directory-tab">{directory.tab}</p>
        </div>
      ) : null}
    </section>
  );
}
