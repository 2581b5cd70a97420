// "Changed elsewhere": the fields a save could not merge, both values side by side, and the
// three ways out: reload theirs, keep all mine, or save once every field has a side.
import { useState } from "react";
import type { Resolutions } from "../disk/merge";
import { Modal } from "./Modal";
import { fieldLabel } from "./requestMerge";
import type { PendingConflict } from "./store";
import { conflictTexts, saveTexts } from "./strings";

const maxShown = 600;

/** Text as it is, else two-space JSON, cut at 600 characters; "(removed)" when missing, "(empty)" when empty. */
export function dialogValue(value: unknown): string {
  if (value === undefined) return conflictTexts.removed;
  if (value === "") return conflictTexts.empty;
  const text = typeof value === "string" ? value : (JSON.stringify(value, null, 2) ?? String(value));
  return text.length > maxShown ? `${text.slice(0, maxShown)}…` : text;
}

function labelOf(conflict: PendingConflict["conflicts"][number]): string {
  if (conflict.type === "delete-modify") return conflictTexts.wholeRequest;
  return fieldLabel(conflict.field.split("."));
}

export interface ConflictDialogProps {
  pending: PendingConflict;
  requestName: string;
  canWrite: boolean;
  onReload(): void;
  onKeepMine(): void;
  onSaveMerged(resolutions: Resolutions): void;
  onClose(): void;
}

export function ConflictDialog({ pending, requestName, canWrite, onReload, onKeepMine, onSaveMerged, onClose }: ConflictDialogProps) {
  const [choices, setChoices] = useState<Resolutions>(pending.resolutions);
  const theirName = pending.theirs.updatedByName.trim() || saveTexts.someone;
  const left = pending.conflicts.filter((c) => !Object.hasOwn(choices, c.key)).length;
  return (
    <Modal title={conflictTexts.title} onClose={onClose} wide>
      <p className="conflict-heading">{conflictTexts.heading(theirName, requestName)}</p>
      <p className="ask-description">{conflictTexts.explanation(pending.conflicts.length)}</p>
      <ul className="conflict-fields">
        {pending.conflicts.map((conflict) => (
          <li key={conflict.key}>
            <fieldset>
              <legend>{labelOf(conflict)}</legend>
              <div className="conflict-choices">
                {(["ours", "theirs"] as const).map((side) => (
                  <div key={side} className="conflict-choice-box">
                    <label>
                      <input
                        type="radio"
                        name={conflict.key}
                        checked={choices[conflict.key] === side}
                        onChange={() => setChoices({ ...choices, [conflict.key]: side })}
                      />{" "}
                      {side === "ours" ? conflictTexts.yours : theirName}
                    </label>
                    <pre onClick={() => setChoices({ ...choices, [conflict.key]: side })}>{dialogValue(side === "ours" ? conflict.ours : conflict.theirs)}</pre>
                  </div>
                ))}
              </div>
            </fieldset>
          </li>
        ))}
      </ul>
      <div className="ask-actions">
        <button type="button" onClick={onReload}>
          {conflictTexts.reload}
        </button>
        <button type="button" disabled={!canWrite} onClick={onKeepMine}>
          {conflictTexts.keepMine}
        </button>
        <button type="button" className="primary" disabled={!canWrite || left > 0} onClick={() => onSaveMerged(choices)}>
          {left > 0 ? conflictTexts.chooseMore(left) : conflictTexts.saveMerged}
        </button>
      </div>
    </Modal>
  );
}
