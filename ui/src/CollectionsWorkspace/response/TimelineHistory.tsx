// The Timeline's saved response history of the open workspace, newest first, with
// "Clear Timeline".
import { useSyncExternalStore } from "react";
import { durationText, sizeText, timeText } from "../drawer";
import { useCollectionsStore } from "../store";
import { timelineHistoryTexts } from "../strings";
import { clearHistory, historyVersion, readHistory, subscribeHistory } from "./history";

export function TimelineHistory() {
  // Any change of the history draws the list again.
  useSyncExternalStore(subscribeHistory, historyVersion);
  const org = useCollectionsStore((s) => s.organizationId);
  const ws = useCollectionsStore((s) => s.workspaceId);
  const entries = readHistory(org, ws);
  return (
    <section className="timeline-history" aria-label={timelineHistoryTexts.title}>
      <div className="timeline-history-head">
        <h4>{timelineHistoryTexts.title}</h4>
        <button type="button" disabled={entries.length === 0} onClick={() => clearHistory(org, ws)}>
          {timelineHistoryTexts.clear}
        </button>
      </div>
      {entries.length === 0 ? (
        <p className="collections-empty">{timelineHistoryTexts.empty}</p>
      ) : (
        <ol>
          {entries.map((entry) => (
            <li key={entry.id}>
              <span>{timeText(entry.timestamp)}</span>
              <span>{entry.method}</span>
              <span title={entry.url}>{entry.url}</span>
              <span>{entry.statusCode > 0 ? entry.statusCode : entry.status}</span>
              <span>
                {durationText(entry.durationMs)} · {sizeText(entry.bodyBytes)}
              </span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
