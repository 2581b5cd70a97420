// The environment picker of the Collections view's header: "No environment" and the environments
// by group, searchable by "{environment} {group}", and the way to create a new one.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Environment, EnvironmentGroup } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { pushEscape } from "../../shell/escape";
import { noEnvironment } from "../editor/variables";
import { groupedEnvironments, searchEnvironments } from "./model";
import { environmentTexts as t } from "./strings";

export function EnvironmentPicker({
  groups,
  environments,
  selectedId,
  canCreate,
  onSelect,
  onCreate,
}: {
  groups: readonly EnvironmentGroup[];
  environments: readonly Environment[];
  selectedId: string;
  canCreate: boolean;
  onSelect(id: string): void;
  onCreate(): void;
}) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const selected = environments.find((e) => e.id === selectedId);
  const sections = searchEnvironments(groupedEnvironments(groups, environments), query);

  useLayoutEffect(() => (open ? pushEscape(() => setOpen(false)) : undefined), [open]);
  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);

  const choose = (id: string) => {
    onSelect(id);
    setOpen(false);
    setQuery("");
  };
  return (
    <div className="environment-picker" ref={box}>
      <button type="button" className="environment-picker-button" aria-haspopup="listbox" aria-expanded={open} aria-label={t.pickerLabel} onClick={() => setOpen(!open)}>
        <span className="environment-picker-kicker">{t.pickerLabel}</span>
        <span className="environment-picker-name">{selected?.name ?? t.none}</span>
      </button>
      {open && (
        <div className="environment-picker-menu">
          <input autoFocus type="search" aria-label={t.searchLabel} placeholder={t.searchPlaceholder} value={query} onChange={(e) => setQuery(e.target.value)} />
          <ul role="listbox" aria-label={t.pickerLabel}>
            <li role="option" aria-selected={!selected} onClick={() => choose(noEnvironment)}>
              {t.none}
            </li>
            {sections.map((section) => (
              <li key={section.groupId} role="presentation" className="environment-picker-group">
                <span className="environment-picker-group-name">{section.name}</span>
                <ul role="group" aria-label={section.name}>
                  {section.environments.map((e) => (
                    <li key={e.id} role="option" aria-selected={e.id === selectedId} data-environment={e.id} onClick={() => choose(e.id)}>
                      {e.name}
                    </li>
                  ))}
                </ul>
              </li>
            ))}
          </ul>
          {canCreate && (
            <button
              type="button"
              className="environment-picker-new"
              onClick={() => {
                setOpen(false);
                onCreate();
              }}
            >
              {t.newEnvironment}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
