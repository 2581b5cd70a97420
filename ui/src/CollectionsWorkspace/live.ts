// Others' work arriving while the workspace is open: the change feed's batches turned into reloads,
// open drafts following newer stored versions (merged when they hold edits), and the mark and
// Restore of an open request that someone else deleted.
import type { QueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import type { Change, Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { draftFromRequest } from "../requests/model";
import { quelvarClient } from "../server/clients";
import { localWorkspacePrefix } from "../shell/workspaces";
import { type Context, requestOf } from "./operations";
import { queryKeys, reloadCollection } from "./data";
import { startChangeFeed } from "./feed";
import { mergeRequest, mergedLabels, requestFields, withFields } from "./requestMerge";
import { markDeletedBy, putDraft, reportServerError, setBase, setStatus, useCollectionsStore } from "./store";
import { liveTexts, operationTexts, saveTexts, trashTexts } from "./strings";

const environmentKinds = new Set(["environment", "environment_group"]);

/** A batch of others' changes: the lists they touch are reloaded, deleted open requests marked. */
export function handChanges(context: Context, changes: readonly Change[]): void {
  const { client, organizationId, workspaceId } = context;
  void client.invalidateQueries({ queryKey: queryKeys.collections(organizationId, workspaceId) });
  for (const collectionId of new Set(changes.map((c) => c.collectionId).filter((id) => id !== ""))) void reloadCollection(client, collectionId);
  if (changes.some((c) => environmentKinds.has(c.kind))) {
    void client.invalidateQueries({ queryKey: queryKeys.environmentGroups(organizationId, workspaceId) });
    void client.invalidateQueries({ queryKey: queryKeys.environments(organizationId, workspaceId) });
  }
  const open = new Set(useCollectionsStore.getState().openTabs);
  for (const change of changes) {
    if (change.kind !== "request") continue;
    if (change.deleted) {
      if (open.has(change.objectId)) markDeletedBy(change.objectId, change.actorName.trim() || saveTexts.someone);
    } else markDeletedBy(change.objectId, null);
  }
}

/** A reset: everything the server holds is read again. */
export function handReset(client: QueryClient): void {
  void client.invalidateQueries({ queryKey: ["quelvar"] });
}

/**
 * The loaded requests changed: each open request whose stored version is newer than its base moves
 * on; one with unsaved edits is merged with it, and keeps its edits when both changed a field (the
 * next save meets the conflict). The first merge of a batch says so.
 */
export function followStored(requests: Iterable<Request>, organizationId: string): void {
  const state = useCollectionsStore.getState();
  let said = false;
  for (const stored of requests) {
    const base = state.bases[stored.id];
    const draft = state.drafts[stored.id];
    if (!base || !draft || stored.version <= base.version) continue;
    if (!state.dirty[stored.id]) {
      putDraft(draftFromRequest(stored), false);
      setBase(stored.id, stored);
      continue;
    }
    const mine = requestOf(draft, base, state.targets[stored.id], organizationId);
    const merged = mergeRequest(requestFields(base), requestFields(mine), requestFields(stored));
    if (merged.conflicts.length > 0) continue;
    putDraft({ ...draftFromRequest(withFields(stored, merged.fields)), id: stored.id }, true);
    setBase(stored.id, stored);
    if (!said) {
      said = true;
      setStatus(saveTexts.merged(stored.updatedByName.trim() || saveTexts.someone, mergedLabels(requestFields(base), requestFields(stored))), "info");
    }
  }
}

/** Restore of an open request someone else deleted: its Trash item, put back. */
export async function restoreDeleted(context: Context, requestId: string): Promise<void> {
  try {
    const { items } = await quelvarClient().listTrash({ organizationId: context.organizationId, workspaceId: context.workspaceId });
    const item = items.find((i) => i.kind === "request" && i.objectId === requestId);
    if (!item) {
      setStatus(liveTexts.notInTrash, "error");
      return;
    }
    const answer = await quelvarClient().restoreTrashItem({ id: item.id });
    markDeletedBy(requestId, null);
    await reloadCollection(context.client, answer.collectionId || item.collectionId);
    setStatus(trashTexts.restored(answer.kind || item.kind, answer.name || item.name) + (answer.relocated ? trashTexts.relocated : ""), "success");
  } catch (error) {
    reportServerError(liveTexts.restoreFailed, error, operationTexts.restoreTrash[1]);
  }
}

/** The feed of the workspace shown, stopped when it is left. */
export function useChangeFeed(context: Context, userId: string): void {
  const { client, organizationId, workspaceId } = context;
  useEffect(() => {
    if (organizationId === "" || workspaceId === "" || workspaceId.startsWith(localWorkspacePrefix)) return;
    const at = { client, organizationId, workspaceId };
    return startChangeFeed(quelvarClient(), {
      organizationId,
      workspaceId,
      userId,
      onChanges: (changes) => handChanges(at, changes),
      onReset: () => handReset(client),
    });
  }, [client, organizationId, workspaceId, userId]);
}
