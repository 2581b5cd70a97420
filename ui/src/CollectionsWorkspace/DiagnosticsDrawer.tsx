// The diagnostics drawer at the bottom of the workspace: the console, the response history as
// Network and Performance, the terminal and the issues, each with its empty text and Clear.
import { useSyncExternalStore } from "react";
import { type DrawerTab, type NetworkEntry, domainText, drawerTabs, durationText, issueHeading, pathText, performanceOf, responseHistory, sizeText, statusText, subscribeResponseHistory, timeText } from "./drawer";
import { clearConsole, clearIssues, setDrawer, useCollectionsStore } from "./store";
import { maskDiagnosticText } from "./response/mask";
import { drawerTexts } from "./strings";

const noEntries: readonly NetworkEntry[] = [];

function useHistory(): readonly NetworkEntry[] {
  return useSyncExternalStore(subscribeResponseHistory, () => responseHistory()?.entries() ?? noEntries);
}

function Empty({ text }: { text: string }) {
  return <p className="drawer-empty">{text}</p>;
}

function NetworkPanel({ entries }: { entries: readonly NetworkEntry[] }) {
  if (entries.length === 0) return <Empty text={drawerTexts.networkEmpty} />;
  return (
    <table className="drawer-table">
      <caption>{drawerTexts.networkTitle}</caption>
      <thead>
        <tr>
          {drawerTexts.networkColumns.map((name) => (
            <th key={name} scope="col">
              {name}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {entries.map((entry) => (
          <tr key={entry.id}>
            <td>{entry.method}</td>
            <td>{statusText(entry)}</td>
            <td>{domainText(entry.url)}</td>
            <td className="drawer-path">{pathText(entry.url)}</td>
            <td>{timeText(entry.at)}</td>
            <td>{durationText(entry.durationMs)}</td>
            <td>{sizeText(entry.sizeBytes)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function PerformancePanel({ entries }: { entries: readonly NetworkEntry[] }) {
  const summary = performanceOf(entries);
  const cells: Array<[string, string]> = [
    [drawerTexts.latestDuration, summary.latestDuration],
    [drawerTexts.latestSize, summary.latestSize],
    [drawerTexts.averageDuration, summary.averageDuration],
    [drawerTexts.successful, summary.successful],
  ];
  return (
    <dl className="drawer-metrics">
      {cells.map(([name, value]) => (
        <div key={name}>
          <dt>{name}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export function DiagnosticsDrawer() {
  const open = useCollectionsStore((s) => s.drawerOpen);
  const tab = useCollectionsStore((s) => s.drawerTab);
  const consoleEntries = useCollectionsStore((s) => s.console);
  const issues = useCollectionsStore((s) => s.issues);
  const terminal = useCollectionsStore((s) => s.terminal);
  const history = useHistory();
  const errors = issues.filter((i) => i.severity === "error").length;

  const clear: Partial<Record<DrawerTab, () => void>> = {
    Console: clearConsole,
    Network: () => responseHistory()?.clear(),
    Performance: () => responseHistory()?.clear(),
    Issues: clearIssues,
  };
  const clearTab = clear[tab];

  return (
    <section className="diagnostics-drawer" data-open={open} aria-label={drawerTexts.label}>
      <div className="drawer-bar">
        <button type="button" className="drawer-toggle" aria-expanded={open} onClick={() => setDrawer(!open)}>
          {open ? drawerTexts.close : drawerTexts.open}
        </button>
        {open && (
          <>
            <div className="drawer-tabs" role="tablist" aria-label={drawerTexts.label}>
              {drawerTabs.map((name) => (
                <button key={name} type="button" role="tab" aria-selected={name === tab} data-drawer-tab={name} onClick={() => setDrawer(true, name)}>
                  {name}
                  {name === "Issues" && errors > 0 && <span className="drawer-count">{errors}</span>}
                </button>
              ))}
            </div>
            {clearTab && (
              <button type="button" className="drawer-clear" title={drawerTexts.clearTitle(tab)} aria-label={drawerTexts.clearTitle(tab)} onClick={clearTab}>
                {drawerTexts.clear}
              </button>
            )}
          </>
        )}
      </div>
      {open && (
        <div className="drawer-body" role="tabpanel" data-drawer-panel={tab}>
          {tab === "Console" &&
            (consoleEntries.length === 0 ? (
              <Empty text={drawerTexts.consoleEmpty} />
            ) : (
              <ul className="drawer-list">
                {consoleEntries.map((entry, i) => (
                  <li key={i} data-level={entry.level}>
                    <span className="drawer-time">{timeText(entry.at)}</span> <span className="drawer-source">{entry.source}</span> <strong>{entry.message}</strong>
                    {entry.detail !== "" && <span className="drawer-detail">{maskDiagnosticText(entry.detail)}</span>}
                  </li>
                ))}
              </ul>
            ))}
          {tab === "Network" && <NetworkPanel entries={history} />}
          {tab === "Performance" && <PerformancePanel entries={history} />}
          {tab === "Terminal" &&
            (terminal.length === 0 ? (
              <Empty text={drawerTexts.terminalEmpty} />
            ) : (
              <ul className="drawer-list">
                {terminal.map((entry, i) => (
                  <li key={i}>
                    <span className="drawer-time">{timeText(entry.at)}</span>
                    <pre className="drawer-output">{entry.output}</pre>
                  </li>
                ))}
              </ul>
            ))}
          {tab === "Issues" &&
            (issues.length === 0 ? (
              <Empty text={drawerTexts.issuesEmpty} />
            ) : (
              <ul className="drawer-list">
                {issues.map((issue, i) => (
                  <li key={i} data-level={issue.severity}>
                    <strong className="drawer-issue">{issueHeading(issue)}</strong> <span className="drawer-source">{issue.source}</span>
                    <span className="drawer-message">{issue.message}</span>
                    {issue.detail !== "" && <span className="drawer-detail">{issue.detail}</span>}
                  </li>
                ))}
              </ul>
            ))}
        </div>
      )}
    </section>
  );
}
