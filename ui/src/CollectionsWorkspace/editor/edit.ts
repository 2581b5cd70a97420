// Edits of an open request: every change goes through the draft patch rule and marks the request
// unsaved. They read the draft from the store when they run, so an answer that arrives late (a
// schema, a token) lands on what the user has typed since.
import { applyDraftPatch, readRequestSettings, writeRequestSettings, type DraftPatch, type RequestSettings } from "../../requests/model";
import { putDraft, useCollectionsStore } from "../store";

export function patchDraft(id: string, patch: DraftPatch): void {
  const draft = useCollectionsStore.getState().drafts[id];
  if (draft) putDraft(applyDraftPatch(draft, patch), true);
}

/** A change of the request's settings, with other fields of the same edit (the URL of a params edit). */
export function editSettings(id: string, change: (settings: RequestSettings) => RequestSettings, patch: DraftPatch = {}): void {
  const draft = useCollectionsStore.getState().drafts[id];
  if (!draft) return;
  const settings = change(readRequestSettings(draft.settingsJson));
  putDraft(applyDraftPatch(draft, { ...patch, settingsJson: writeRequestSettings(settings) }), true);
}
