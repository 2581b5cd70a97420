// The Timeline tab: the status line, the request as it went out and the headers that came back,
// the phase timings, this send's log lines, and the sections other parts add (saved history).
import { reasonPhrase } from "../../requests/roads/reason";
import type { Header, SendResult } from "../../requests/roads/types";
import { TimingsView } from "../../requests/timings/TimingsView";
import type { ShownResponse } from "../send/types";
import { maskDiagnosticValue } from "./mask";
import { responseSections, type ResponseSectionProps } from "./sections";
import { timelineTexts } from "./strings";

/** A header value as diagnostics show it: credentials masked by the header's name. */
export function shownHeaderValue(name: string, value: string): string {
  return maskDiagnosticValue(name, value);
}

function HeaderLines({ headers }: { headers: readonly Header[] }) {
  return (
    <pre className="response-text wrap timeline-headers">
      {headers.map((h) => `${h.name}: ${shownHeaderValue(h.name, h.value)}`).join("\n")}
    </pre>
  );
}

function asResult(response: ShownResponse): SendResult {
  return {
    body: response.raw,
    durationMs: response.durationMs,
    headers: response.headers,
    status: response.status,
    statusCode: response.statusCode,
    truncated: response.truncated === true,
    sentVia: response.sentVia ?? "local",
    ...(response.timings ? { timings: response.timings } : {}),
  };
}

export function Timeline({ response, section }: { response: ShownResponse; section: ResponseSectionProps }) {
  const sent = response.sentRequest;
  return (
    <div className="response-timeline">
      {response.statusCode > 0 && <p className="timeline-status">{timelineTexts.statusLine(response.statusCode, reasonPhrase(response.status))}</p>}
      <h4>{timelineTexts.request}</h4>
      <p className="timeline-request">
        <code>
          {sent.method} {sent.url}
        </code>
      </p>
      <HeaderLines headers={sent.headers} />
      {response.statusCode > 0 && (
        <>
          <h4>{timelineTexts.responseHeaders}</h4>
          <HeaderLines headers={response.headers} />
        </>
      )}
      {response.timings && response.replay && (
        <>
          <h4>{timelineTexts.timings}</h4>
          <TimingsView result={asResult(response)} input={response.replay} />
        </>
      )}
      <h4>{timelineTexts.logs}</h4>
      {(response.logs ?? []).length === 0 ? (
        <p className="panel-empty">{timelineTexts.noLogs}</p>
      ) : (
        <ul className="timeline-logs">
          {(response.logs ?? []).map((entry, i) => (
            <li key={i} data-level={entry.level}>
              <span>{entry.message}</span>
              {entry.detail !== "" && <span className="field-hint"> {entry.detail}</span>}
            </li>
          ))}
        </ul>
      )}
      {responseSections("timeline").map(([id, Section]) => (
        <Section key={id} {...section} />
      ))}
    </div>
  );
}
