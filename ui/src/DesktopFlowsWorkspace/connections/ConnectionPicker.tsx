// The saved-connection choice of a step (its `connectionId` setting): the workspace's connections
// of the kinds that serve the step, "Enter it in this step", and a chosen id no longer listed.
import { useEffect, useId, useState } from "react";
import { pickerTexts } from "../strings";
import { ConnectionsDialog } from "./ConnectionsDialog";
import { isServerPlace, loadFailedText, useConnections, type Place } from "./data";
import { connectionEntry, kindsServing, type Family } from "./kinds";

export interface PickerProps {
  place: Place;
  /** The step family; null for a step no kind serves (it enters everything itself). */
  family: Family | null;
  /** Only these kinds of the family, when given. */
  kinds?: readonly string[];
  /** The chosen connection id; empty for "Enter it in this step". */
  value: string;
  onChange(value: string): void;
  /** Told whether the step hides its address and credential fields (a connection is chosen). */
  onHideFields?(hide: boolean): void;
}

export function ConnectionPicker({ place, family, kinds, value, onChange, onHideFields }: PickerProps) {
  const id = useId();
  const server = isServerPlace(place);
  const list = useConnections(place);
  const [adding, setAdding] = useState(false);
  const hide = value !== "";
  useEffect(() => onHideFields?.(hide), [hide, onHideFields]);

  if (!server) return value !== "" ? <p className="flows-note">{pickerTexts.outside}</p> : null;
  const serving = family === null ? [] : kindsServing(family).filter((k) => !kinds || kinds.includes(k.kind));
  const offered = (list.data ?? []).filter((c) => serving.some((k) => k.kind === c.kind));
  // A deleted connection stays chosen until another is picked.
  const missing = value !== "" && list.isSuccess && !offered.some((c) => c.id === value);

  return (
    <div className="flows-picker">
      <div className="flows-field">
        <label htmlFor={id}>{pickerTexts.label}</label>
        <div className="flows-picker-row">
          <select id={id} value={value} onChange={(event) => onChange(event.target.value)}>
            <option value="">{pickerTexts.inStep}</option>
            {offered.map((connection) => (
              <option key={connection.id} value={connection.id}>
                {connectionEntry(connection)}
              </option>
            ))}
            {missing && <option value={value}>{pickerTexts.missing}</option>}
          </select>
          {serving.length > 0 && (
            <button type="button" onClick={() => setAdding(true)}>
              {pickerTexts.newConnection}
            </button>
          )}
        </div>
      </div>
      {list.isError && <p className="flows-error">{loadFailedText(list.error)}</p>}
      {serving.length > 0 && <p className="flows-note">{value !== "" ? pickerTexts.chosenNote : pickerTexts.noneNote}</p>}
      {adding && <ConnectionsDialog place={place} kinds={serving} onPicked={(connection) => onChange(connection.id)} onClose={() => setAdding(false)} />}
    </div>
  );
}
