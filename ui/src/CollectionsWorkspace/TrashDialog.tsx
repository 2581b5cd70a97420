// The Trash dialog: what was deleted in the workspace, by whom and when, the days it has left,
// and Restore or Delete for good.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import type { TrashItem } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { ask } from "../shell/ask";
import { quelvarClient } from "../server/clients";
import { queryKeys, reloadCollection, reloadCollections } from "./data";
import { DialogNotes, Modal, type Note } from "./Modal";
import { type Context, canWrite } from "./operations";
import { reportServerError, setStatus } from "./store";
import { operationTexts, saveTexts, trashTexts } from "./strings";
import { daysLeft, relativeTime } from "./times";

export function trashPlace(item: Pick<TrashItem, "kind" | "itemCount" | "collectionName">): string {
  return item.kind === "collection" ? trashTexts.holds(item.itemCount - 1) : trashTexts.inCollection(item.collectionName);
}

export function trashDeleted(item: Pick<TrashItem, "deletedByName" | "deletedAt" | "expiresAt">, now: number = Date.now()): string {
  return trashTexts.deletedBy(item.deletedByName.trim() || saveTexts.someone, relativeTime(item.deletedAt, now), daysLeft(item.expiresAt, now));
}

export function TrashDialog({ context, onClose }: { context: Context; onClose(): void }) {
  const client = useQueryClient();
  const [note, setNote] = useState<Note | null>(null);
  const key = queryKeys.trash(context.organizationId, context.workspaceId);
  const trash = useQuery({
    queryKey: key,
    queryFn: async () => (await quelvarClient().listTrash({ organizationId: context.organizationId, workspaceId: context.workspaceId })).items,
    retry: false,
    staleTime: 0,
  });

  const restore = async (item: TrashItem) => {
    try {
      const answer = await quelvarClient().restoreTrashItem({ id: item.id });
      const text = trashTexts.restored(answer.kind || item.kind, answer.name || item.name) + (answer.relocated ? trashTexts.relocated : "");
      setNote({ text, error: false });
      setStatus(text, "success");
      await Promise.all([
        reloadCollections(client, context.organizationId, context.workspaceId),
        reloadCollection(client, answer.collectionId || item.collectionId),
        client.invalidateQueries({ queryKey: key }),
      ]);
    } catch (error) {
      reportServerError(operationTexts.restoreTrash[0], error, operationTexts.restoreTrash[1]);
      setNote({ text: trashTexts.restoreFailed, error: true });
    }
  };
  const remove = async (item: TrashItem) => {
    const sure = await ask(trashTexts.confirmDelete, { cancelLabel: trashTexts.keep, confirmLabel: trashTexts.deleteForGood, danger: true });
    if (!sure) return;
    try {
      await quelvarClient().deleteTrashItem({ id: item.id });
      await client.invalidateQueries({ queryKey: key });
    } catch {
      setNote({ text: trashTexts.deleteFailed, error: true });
    }
  };

  const items = trash.data ?? [];
  return (
    <Modal title={trashTexts.title} onClose={onClose} wide>
      <p className="ask-description">{trashTexts.intro}</p>
      <DialogNotes note={note} failed={trash.isError ? trashTexts.loadFailed : null} empty={trash.isSuccess && items.length === 0 ? trashTexts.empty : null} />
      <ul className="trash-list">
        {items.map((item) => (
          <li key={item.id} data-trash-kind={item.kind}>
            <div>
              <strong>{item.name}</strong> <span className="trash-place">{trashPlace(item)}</span>
              <div className="trash-meta">{trashDeleted(item)}</div>
            </div>
            <div className="trash-actions">
              <button type="button" disabled={!canWrite()} onClick={() => void restore(item)}>
                {trashTexts.restore}
              </button>
              <button type="button" className="danger" disabled={!canWrite()} onClick={() => void remove(item)}>
                {trashTexts.deleteForGood}
              </button>
            </div>
          </li>
        ))}
      </ul>
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {trashTexts.close}
        </button>
      </div>
    </Modal>
  );
}
