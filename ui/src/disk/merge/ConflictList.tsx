// The conflicts of a sync, grouped per object: for each, the side to keep, or for a field a merged
// value the user types. Every value is shown as plain text, never rendered.
import { useId, useState } from "react";
import type { Conflict, Resolution, Resolutions } from "./conflicts";
import { readTypedValue, shownValue } from "./conflictValues";
import { type PlaceWord, conflictTexts as texts } from "./strings";
import "./merge.css";

export interface ConflictListProps {
  conflicts: readonly Conflict[];
  /** The word for where the other side lives. */
  place: PlaceWord;
  resolutions: Resolutions;
  onChange(resolutions: Resolutions): void;
}

export function ConflictList({ conflicts, place, resolutions, onChange }: ConflictListProps) {
  const groups = new Map<string, Conflict[]>();
  for (const conflict of conflicts) {
    const key = `${conflict.entity}:${conflict.id}`;
    groups.set(key, [...(groups.get(key) ?? []), conflict]);
  }
  const resolve = (key: string, resolution: Resolution | undefined) => {
    const next: Record<string, Resolution> = { ...resolutions };
    if (resolution === undefined) delete next[key];
    else next[key] = resolution;
    onChange(next);
  };
  return (
    <section className="conflict-list" aria-label={texts.listLabel}>
      {[...groups].map(([key, group]) => {
        const heading = `${texts.entities[group[0].entity]}: ${group[0].name || texts.unnamed}`;
        return (
          <section key={key} className="conflict-object" aria-label={heading}>
            <h3>{heading}</h3>
            {group.map((conflict) => (
              <ConflictItem
                key={conflict.key}
                conflict={conflict}
                place={place}
                resolution={Object.hasOwn(resolutions, conflict.key) ? resolutions[conflict.key] : undefined}
                onResolve={(resolution) => resolve(conflict.key, resolution)}
              />
            ))}
          </section>
        );
      })}
    </section>
  );
}

interface ItemProps {
  conflict: Conflict;
  place: PlaceWord;
  resolution: Resolution | undefined;
  onResolve(resolution: Resolution | undefined): void;
}

function ConflictItem({ conflict, place, resolution, onResolve }: ItemProps) {
  const name = useId();
  const [draft, setDraft] = useState<string | undefined>(undefined);
  const [problem, setProblem] = useState("");
  const deleteModify = conflict.type === "delete-modify";
  const description = deleteModify
    ? conflict.deletedBy === "ours"
      ? texts.deletedHere(place)
      : texts.deletedThere(place)
    : conflict.field;
  const typedText =
    draft ?? (typeof resolution === "object" ? (typeof resolution.value === "string" ? resolution.value : JSON.stringify(resolution.value)) : "");

  const pick = (side: "ours" | "theirs") => {
    setDraft(undefined);
    setProblem("");
    onResolve(side);
  };
  const type = (text: string) => {
    setDraft(text);
    const typed = readTypedValue(conflict, text);
    if (typed.ok) {
      setProblem("");
      onResolve({ value: typed.value });
    } else {
      setProblem(typed.message);
      // What no longer reads is not taken; an earlier typed value must not stand in for it.
      if (typeof resolution === "object") onResolve(undefined);
    }
  };

  return (
    <fieldset className="conflict-item" data-conflict={conflict.key}>
      <legend>{description}</legend>
      {deleteModify && <p className="conflict-hint">{texts.chooseSide}</p>}
      <div className="conflict-sides">
        {(["ours", "theirs"] as const).map((side) => (
          <label key={side} className="conflict-side">
            <span className="conflict-choice">
              <input type="radio" name={name} checked={resolution === side} onChange={() => pick(side)} />
              {side === "ours" ? texts.here : texts.there(place)}
            </span>
            <pre className="conflict-value">{shownValue(conflict[side])}</pre>
          </label>
        ))}
      </div>
      {!deleteModify && (
        <div className="conflict-typed">
          <label>
            <span>{texts.typedLabel(conflict.field)}</span>
            <textarea value={typedText} onChange={(event) => type(event.target.value)} spellCheck={false} />
          </label>
          {problem !== "" && (
            <p className="conflict-problem" role="alert">
              {problem}
            </p>
          )}
        </div>
      )}
    </fieldset>
  );
}
