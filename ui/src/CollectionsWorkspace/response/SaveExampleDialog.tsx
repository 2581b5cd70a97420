// "Save as example": a name (at most 200 characters; empty saves under the status text or code)
// and the response kept for the request through exampleFromResponse. A failed save keeps the
// dialog open with what was typed.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import type { ResponseLike } from "../../requests/model";
import { Modal } from "../Modal";
import { setStatus } from "../store";
import { exampleTexts } from "../strings";
import { exampleNamePlaceholder, exampleNameProblem, saveResponseAsExample } from "./examples";

export function SaveExampleDialog({ requestId, response, onClose }: { requestId: string; response: ResponseLike; onClose(): void }) {
  const queries = useQueryClient();
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const problem = exampleNameProblem(name);
  const submit = () => {
    if (problem !== null || saving) return;
    setSaving(true);
    setFailed(false);
    saveResponseAsExample(queries, requestId, response, name).then(
      () => {
        setStatus(exampleTexts.saved, "success");
        onClose();
      },
      () => {
        setFailed(true);
        setSaving(false);
      },
    );
  };
  return (
    <Modal title={exampleTexts.saveTitle} onClose={onClose}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="collections-field">
          <span>{exampleTexts.nameField}</span>
          <input autoFocus value={name} placeholder={exampleNamePlaceholder(response)} aria-invalid={problem !== null} onChange={(event) => setName(event.target.value)} />
        </label>
        {problem && <p className="collections-error">{problem}</p>}
        {failed && (
          <p className="collections-error" role="status">
            {exampleTexts.saveFailed}
          </p>
        )}
        <div className="ask-actions">
          <button type="button" onClick={onClose}>
            {exampleTexts.cancel}
          </button>
          <button type="submit" className="primary" disabled={problem !== null || saving}>
            {exampleTexts.saveConfirm}
          </button>
        </div>
      </form>
    </Modal>
  );
}
