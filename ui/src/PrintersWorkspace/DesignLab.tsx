// The AI Design Lab: a design-change proposal drafted in the page (source, goal, region, tool,
// notes and a script), recorded locally for a later hand-off; nothing leaves the page.
import { useState } from "react";
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import {
  appendLine,
  availableSources,
  createOperation,
  defaultLabDraft,
  labGoals,
  labRegions,
  labSnippets,
  labSources,
  labTools,
  snippetLine,
  withSource,
  type LabDraft,
  type LabOperation,
  type LabSource,
} from "./designLab";
import { Select } from "./fields";
import { showMessage } from "./messages";
import { runtimeOf } from "./runtime";
import { texts } from "./strings";

const l = texts.lab;

function choicesOf<T extends string>(values: readonly T[], labels: Readonly<Record<T, string>>) {
  return values.map((value) => ({ value, label: labels[value] }));
}

export function DesignLab({ printer, previewSources = [] }: { printer: Printer | null; previewSources?: readonly LabSource[] }) {
  const [draft, setDraft] = useState<LabDraft>(defaultLabDraft);
  const [operation, setOperation] = useState<LabOperation | null>(null);
  const runtime = printer ? runtimeOf(printer) : null;
  const available = availableSources(runtime ? runtime.filePath || runtime.fileName : "", previewSources);
  const set = (patch: Partial<LabDraft>) => setDraft((d) => ({ ...d, ...patch }));

  function create() {
    const result = createOperation(draft, printer?.id ?? null, available, new Date());
    if (!result.ok) return showMessage(result.message, "error");
    setOperation(result.operation);
    showMessage(l.created, "success");
  }

  function generate() {
    if (operation === null) return showMessage(l.needsOperation, "error");
    showMessage(l.generated, "success");
  }

  return (
    <section className="printers-lab" aria-label={texts.sections.designLab}>
      <p className="printers-muted">{l.localOnly}</p>
      <div className="printers-add-grid">
        <Select
          label={l.source}
          value={draft.source}
          options={choicesOf(labSources, l.sources)}
          onChange={(value) => {
            const source = value as LabSource;
            setDraft((d) => ({ ...d, source, script: withSource(d.script, source) }));
          }}
        />
        <Select label={l.goal} value={draft.goal} options={choicesOf(labGoals, l.goals)} onChange={(goal) => set({ goal: goal as LabDraft["goal"] })} />
        <Select label={l.region} value={draft.region} options={choicesOf(labRegions, l.regions)} onChange={(region) => set({ region: region as LabDraft["region"] })} />
      </div>
      <div className="printers-tools" role="group" aria-label={l.tool}>
        {labTools.map((tool) => (
          <button key={tool} type="button" aria-pressed={draft.tool === tool} onClick={() => set({ tool })}>
            {l.tools[tool]}
          </button>
        ))}
      </div>
      <label className="printers-field printers-field-wide">
        <span>{l.notes}</span>
        <textarea rows={3} value={draft.notes} placeholder={l.notesPlaceholder} onChange={(e) => set({ notes: e.target.value })} />
      </label>
      <div className="printers-tools" role="group" aria-label={l.snippets}>
        {labSnippets.map((snippet) => (
          <button key={snippet} type="button" onClick={() => setDraft((d) => ({ ...d, script: appendLine(d.script, snippetLine(snippet, d.region, d.goal)) }))}>
            {l.snippetLabels[snippet]}
          </button>
        ))}
      </div>
      <label className="printers-field printers-field-wide">
        <span>{l.script}</span>
        <textarea className="printers-script" rows={8} spellCheck={false} value={draft.script} onChange={(e) => set({ script: e.target.value })} />
      </label>
      <div className="printers-actions">
        <button type="button" className="primary" onClick={create}>
          {l.create}
        </button>
        <button type="button" onClick={generate}>
          {l.generate}
        </button>
      </div>
      {operation && (
        <p className="printers-muted" data-lab-operation={operation.createdAt}>
          {`${l.draft}: ${l.sources[operation.source]} · ${l.goals[operation.goal]} · ${l.regions[operation.region]}`}
        </p>
      )}
    </section>
  );
}
