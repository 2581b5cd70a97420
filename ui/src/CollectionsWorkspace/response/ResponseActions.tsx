// The response's own actions beside its headline: "Save as example" for a stored request with
// write permission, and "Export HAR".
import { useState } from "react";
import { userTextOf } from "../../server/errors";
import { setStatus } from "../store";
import { exampleTexts, harTexts } from "../strings";
import { SaveExampleDialog } from "./SaveExampleDialog";
import { type HarSource, downloadHar } from "./har";

export function ResponseActions({ response, requestId, canWrite }: { response: HarSource; requestId: string | null; canWrite: boolean }) {
  const [saving, setSaving] = useState(false);
  const exportHar = () => {
    downloadHar(response).then(
      (done) => setStatus(harTexts.exported(done.fileName), "success"),
      (error: unknown) => setStatus(harTexts.failed(userTextOf(error)), "error"),
    );
  };
  return (
    <span className="response-own-actions">
      {canWrite && (
        <button type="button" disabled={requestId === null} title={requestId === null ? exampleTexts.unsavedRequest : undefined} onClick={() => setSaving(true)}>
          {exampleTexts.save}
        </button>
      )}
      <button type="button" onClick={exportHar}>
        {harTexts.export}
      </button>
      {saving && requestId !== null && <SaveExampleDialog requestId={requestId} response={response} onClose={() => setSaving(false)} />}
    </span>
  );
}
