// The History dialog of a stored request: its versions newest first in pages of 50, each with who,
// when, from where and what changed; Compare with the current record, and Restore.
import { useInfiniteQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import type { Request, RequestRevision } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { quelvarClient } from "../server/clients";
import { queryKeys, reloadCollection } from "./data";
import { type ComparedField, compareVersions, revisionSummary } from "./history";
import { DialogNotes, Modal, type Note } from "./Modal";
import { canWrite, clientName } from "./operations";
import { draftFromRequest } from "../requests/model";
import { putDraft, setBase, setStatus, useCollectionsStore } from "./store";
import { historyTexts } from "./strings";
import { relativeTime } from "./times";

const pageSize = 50;

type Compared = { version: bigint; rows: ComparedField[] } | { version: bigint; error: true };

export function HistoryDialog({ request, onClose }: { request: Request; onClose(): void }) {
  const client = useQueryClient();
  const dirty = useCollectionsStore((s) => Boolean(s.dirty[request.id]));
  const current = useCollectionsStore((s) => s.bases[request.id]) ?? request;
  const [compared, setCompared] = useState<Compared | null>(null);
  const [note, setNote] = useState<Note | null>(null);
  const history = useInfiniteQuery({
    queryKey: queryKeys.revisions(request.id),
    initialPageParam: 0n,
    queryFn: async ({ pageParam }) =>
      (await quelvarClient().listRequestRevisions({ requestId: request.id, pageSize, beforeVersion: pageParam })).revisions,
    getNextPageParam: (last: RequestRevision[]) => (last.length === pageSize ? last[last.length - 1].version : undefined),
    retry: false,
  });
  const revisions = history.data?.pages.flat() ?? [];

  const compare = async (version: bigint) => {
    try {
      const answer = await quelvarClient().getRequestRevision({ requestId: request.id, version });
      if (!answer.request) throw new Error(historyTexts.versionFailed);
      setCompared({ version, rows: compareVersions(answer.request, current) });
    } catch {
      setCompared({ version, error: true });
    }
  };
  const restore = async (version: bigint) => {
    try {
      const { request: restored } = await quelvarClient().restoreRequestRevision({
        requestId: request.id,
        version,
        expectedVersion: current.version,
        client: clientName(),
      });
      if (!restored) throw new Error(historyTexts.restoreFailed);
      setBase(restored.id, restored);
      if (!useCollectionsStore.getState().dirty[restored.id]) putDraft(draftFromRequest(restored), false);
      setNote({ text: historyTexts.restored(restored.version), error: false });
      setStatus(historyTexts.restoredFlash(restored.version), "success");
      setCompared(null);
      await Promise.all([reloadCollection(client, restored.collectionId), client.invalidateQueries({ queryKey: queryKeys.revisions(request.id) })]);
    } catch {
      setNote({ text: historyTexts.restoreFailed, error: true });
    }
  };

  return (
    <Modal title={historyTexts.title} onClose={onClose} wide>
      {dirty && <p className="collections-warning">{historyTexts.unsavedWarning}</p>}
      <DialogNotes note={note} failed={history.isError ? historyTexts.loadFailed : null} empty={history.isSuccess && revisions.length === 0 ? historyTexts.empty : null} />
      <ol className="history-list">
        {revisions.map((revision) => {
          const isCurrent = revision.version === current.version;
          const shown = compared?.version === revision.version ? compared : null;
          return (
            <li key={String(revision.version)} data-version={String(revision.version)}>
              <div className="history-head">
                <strong className="history-version">
                  {historyTexts.version(revision.version)}
                  {isCurrent ? historyTexts.current : ""}
                </strong>
                <span className="history-summary">{revisionSummary(revision)}</span>
              </div>
              <div className="history-meta">
                {revision.actorName.trim() || historyTexts.someone} · {relativeTime(revision.createdAt)}
                {revision.client !== "" ? ` · ${revision.client}` : ""}
              </div>
              {!isCurrent && (
                <div className="history-actions">
                  <button type="button" onClick={() => void compare(revision.version)}>
                    {historyTexts.compare}
                  </button>
                  <button type="button" disabled={!canWrite()} onClick={() => void restore(revision.version)}>
                    {historyTexts.restore}
                  </button>
                </div>
              )}
              {shown && "error" in shown && <p className="collections-error">{historyTexts.versionFailed}</p>}
              {shown && "rows" in shown && (
                <div className="history-compare">
                  <p>{historyTexts.compared(revision.version)}</p>
                  {shown.rows.length === 0 ? (
                    <p className="collections-empty">{historyTexts.same}</p>
                  ) : (
                    <dl>
                      {shown.rows.map((row) => (
                        <div key={row.label}>
                          <dt>{row.label}</dt>
                          <dd>
                            <pre>{row.then}</pre>
                            <pre>{row.now}</pre>
                          </dd>
                        </div>
                      ))}
                    </dl>
                  )}
                </div>
              )}
            </li>
          );
        })}
      </ol>
      <div className="ask-actions">
        {history.hasNextPage && (
          <button type="button" onClick={() => void history.fetchNextPage()}>
            {historyTexts.older}
          </button>
        )}
        <button type="button" onClick={onClose}>
          {historyTexts.close}
        </button>
      </div>
    </Modal>
  );
}
