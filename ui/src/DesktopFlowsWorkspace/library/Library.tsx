// The library of the workspace's flows: filters, each flow's status, trigger, last run, updated
// label and stats, New flow and delete; an empty workspace offers the built-in templates instead.
import { useState } from "react";
import { ask } from "../../shell/ask";
import { flowStatuses, type Flow, type FlowStatus } from "../model/records";
import { useFlowsStore } from "../store/flowsStore";
import { libraryTexts, statusLabels } from "../editor/strings";
import { builtinTemplates } from "../templates/builtins";

export const filters = ["All", "Recent", "Published", "Drafts", "Paused", "Errors", "Templates"] as const;
export type Filter = (typeof filters)[number];

const recentCount = 10;

/** The flows a filter shows, in the library's order. */
export function filtered(flows: readonly Flow[], filter: Filter): Flow[] {
  switch (filter) {
    case "All":
      return [...flows];
    case "Recent":
      return [...flows].sort((a, b) => (b.touchedAt ?? "").localeCompare(a.touchedAt ?? "")).slice(0, recentCount);
    case "Published":
      return flows.filter((f) => f.status === "published");
    case "Drafts":
      return flows.filter((f) => f.status === "draft");
    case "Paused":
      return flows.filter((f) => f.status === "paused");
    case "Errors":
      return flows.filter((f) => f.healthLabel === "Run failed" || f.stats.errors !== "0");
    case "Templates":
      return [];
  }
}

export async function confirmDelete(flow: Flow): Promise<void> {
  const yes = await ask(libraryTexts.deleteQuestion(flow.name), { title: libraryTexts.deleteTitle, confirmLabel: libraryTexts.delete, danger: true });
  if (yes) useFlowsStore.getState().remove(flow.id);
}

export function Library() {
  const flows = useFlowsStore((s) => s.flows);
  const { create, open, setStatus } = useFlowsStore.getState();
  const [filter, setFilter] = useState<Filter>("All");
  if (flows.length === 0) return <FirstVisit />;
  const shown = filtered(flows, filter);
  return (
    <div className="flows-library">
      <div className="flows-library-bar">
        <div className="flows-tabs" role="tablist" aria-label={libraryTexts.filters}>
          {filters.map((f) => (
            <button key={f} type="button" role="tab" aria-selected={filter === f} onClick={() => setFilter(f)}>{f}</button>
          ))}
        </div>
        <button type="button" className="primary" onClick={() => create()}>{libraryTexts.newFlow}</button>
      </div>
      {filter === "Templates" ? (
        <TemplateCards />
      ) : shown.length === 0 ? (
        <p className="flows-empty">{libraryTexts.noneHere}</p>
      ) : (
        <table className="flows-table">
          <thead>
            <tr>
              <th scope="col">{libraryTexts.name}</th>
              <th scope="col">{libraryTexts.status}</th>
              <th scope="col">{libraryTexts.trigger}</th>
              <th scope="col">{libraryTexts.lastRun}</th>
              <th scope="col">{libraryTexts.updated}</th>
              <th scope="col">{libraryTexts.stats}</th>
              <th scope="col"><span className="visually-hidden">{libraryTexts.actions}</span></th>
            </tr>
          </thead>
          <tbody>
            {shown.map((flow) => (
              <tr key={flow.id} data-flow-id={flow.id}>
                <td>
                  <button type="button" className="flows-link" onClick={() => open(flow.id)}>{flow.name}</button>
                  {flow.tags.length > 0 && <span className="flows-tags">{flow.tags.join(" · ")}</span>}
                </td>
                <td>
                  <select aria-label={libraryTexts.statusOf(flow.name)} value={flow.status} onChange={(e) => setStatus(flow.id, e.target.value as FlowStatus)}>
                    {flowStatuses.map((s) => <option key={s} value={s}>{statusLabels[s]}</option>)}
                  </select>
                </td>
                <td>{flow.triggerLabel}</td>
                <td>{flow.lastRunLabel}</td>
                <td>{flow.updatedLabel}</td>
                <td className="flows-stats">{libraryTexts.statsLine(flow.stats)}</td>
                <td>
                  <button type="button" aria-label={libraryTexts.deleteFlow(flow.name)} onClick={() => void confirmDelete(flow)}>{libraryTexts.delete}</button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

function TemplateCards({ blank = false }: { blank?: boolean }) {
  const { create, createFromTemplate } = useFlowsStore.getState();
  return (
    <ul className="flows-templates">
      {builtinTemplates.map((t) => (
        <li key={t.id}>
          <button type="button" onClick={() => createFromTemplate(t.id)}>
            <strong>{t.name}</strong>
            <span>{t.description}</span>
          </button>
        </li>
      ))}
      {blank && (
        <li>
          <button type="button" onClick={() => create()}>
            <strong>{libraryTexts.blankFlow}</strong>
            <span>{libraryTexts.blankFlowDescription}</span>
          </button>
        </li>
      )}
    </ul>
  );
}

function FirstVisit() {
  return (
    <div className="flows-first">
      <h2>{libraryTexts.firstVisit}</h2>
      <TemplateCards blank />
    </div>
  );
}
