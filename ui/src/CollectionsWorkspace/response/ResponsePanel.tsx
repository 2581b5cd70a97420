// The response panel of a request tab: while sending, what runs; then the headline by state, the
// status, time and size, the previous answer, and the tabs Body, Headers, Cookies, Tests and
// Timeline, with live events and SOAP faults, and the sections other parts mount.
import { useEffect, useMemo, useRef, useState } from "react";
import { displayName, parseSoapFault, type RequestDraft } from "../../requests/model";
import { durationText } from "../../requests/timings/phases";
import type { Context } from "../operations";
import { stopSend } from "../send/dispatch";
import type { ShownResponse, TabResponse } from "../send/types";
import { useCollectionsStore } from "../store";
import { BodyView } from "./BodyView";
import { responseCookies } from "./cookies";
import { EventsView } from "./EventsView";
import { responseSections, type ResponseSectionProps } from "./sections";
import { cookieTexts, faultTexts, headerTexts, panelTexts, testTexts } from "./strings";
import { Timeline } from "./Timeline";
import "./response.css";

type ViewTab = (typeof panelTexts.tabs)[number];

export function headline(tab: TabResponse): string {
  if (tab.state === "idle" || !tab.response) return panelTexts.headlines.idle;
  if (tab.state === "server-error" && tab.response.statusCode === 0) return panelTexts.headlines.failedBefore;
  if (tab.state === "sending") return panelTexts.headlines.idle;
  return panelTexts.headlines[tab.state];
}

function Empty({ title, hint }: { title: string; hint: string }) {
  return (
    <div className="panel-empty-block">
      <p className="panel-empty-title">{title}</p>
      <p className="panel-empty">{hint}</p>
    </div>
  );
}

function HeadersView({ response }: { response: ShownResponse }) {
  if (response.headers.length === 0) return <Empty title={headerTexts.empty} hint={headerTexts.emptyHint} />;
  return (
    <table className="response-table">
      <thead>
        <tr>
          <th>{headerTexts.name}</th>
          <th>{headerTexts.value}</th>
        </tr>
      </thead>
      <tbody>
        {response.headers.map((h, i) => (
          <tr key={i}>
            <td>{h.name}</td>
            <td>{h.value}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function CookiesView({ response }: { response: ShownResponse }) {
  const cookies = useMemo(() => responseCookies(response.headers), [response.headers]);
  if (cookies.length === 0) return <Empty title={cookieTexts.empty} hint={cookieTexts.emptyHint} />;
  return (
    <table className="response-table">
      <thead>
        <tr>
          <th>{cookieTexts.name}</th>
          <th>{cookieTexts.value}</th>
          <th>{cookieTexts.attributes}</th>
        </tr>
      </thead>
      <tbody>
        {cookies.map((c, i) => (
          <tr key={i}>
            <td>{c.name}</td>
            <td>{c.value}</td>
            <td>
              {[...(c.session ? [cookieTexts.session] : []), ...c.attributes.map((a) => (a.value !== "" ? `${a.name}=${a.value}` : a.name))].join(" · ")}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function TestsView({ response }: { response: ShownResponse }) {
  const tests = response.tests;
  if (tests.length === 0) return <Empty title={testTexts.empty} hint={testTexts.emptyHint} />;
  return (
    <div className="response-tests">
      <p className="field-hint">{testTexts.summary(tests.filter((t) => t.passed).length, tests.length)}</p>
      <ul>
        {tests.map((t, i) => (
          <li key={i} data-passed={t.passed}>
            <span className="test-mark">{t.passed ? testTexts.passed : testTexts.failed}</span> <span className="test-name">{t.name}</span>
            {t.inheritedFrom !== undefined && <span className="test-origin"> {testTexts.inherited(t.inheritedFrom)}</span>}
            {(t.expected !== undefined || t.actual !== undefined) && (
              <div className="test-values">
                {testTexts.expected}: <code>{t.expected ?? ""}</code> · {testTexts.actual}: <code>{t.actual ?? ""}</code>
              </div>
            )}
            {t.detail !== undefined && <div className="field-hint">{t.detail}</div>}
          </li>
        ))}
      </ul>
    </div>
  );
}

function SoapFaultBox({ body }: { body: string }) {
  const fault = useMemo(() => parseSoapFault(body), [body]);
  if (!fault) return null;
  return (
    <section className="soap-fault" aria-label={faultTexts.title}>
      <h4>{faultTexts.title}</h4>
      <dl>
        <dt>{faultTexts.code}</dt>
        <dd>{fault.code}</dd>
        <dt>{faultTexts.reason}</dt>
        <dd>{fault.reason}</dd>
        {fault.actor !== "" && (
          <>
            <dt>{faultTexts.actor}</dt>
            <dd>{fault.actor}</dd>
          </>
        )}
        {fault.detail !== "" && (
          <>
            <dt>{faultTexts.detail}</dt>
            <dd>
              <pre className="response-text wrap">{fault.detail}</pre>
            </dd>
          </>
        )}
      </dl>
    </section>
  );
}

export interface ResponsePanelProps {
  context: Context;
  draft: RequestDraft;
  canWrite: boolean;
}

export function ResponsePanel({ context, draft, canWrite }: ResponsePanelProps) {
  const tab = useCollectionsStore((s) => s.responses[draft.id]) ?? { state: "idle" as const };
  const [view, setView] = useState<ViewTab>("Body");
  const response = tab.response;
  const section: ResponseSectionProps = { context, draft, canWrite, tab };
  const sending = tab.state === "sending";
  const events = response?.sseEvents;
  const panel = useRef<HTMLElement>(null);
  // A send of this request brings its answer into view (below the editor it may be out of sight);
  // switching to another request's tab does not move the view.
  const seen = useRef({ id: draft.id, state: tab.state });
  useEffect(() => {
    const before = seen.current;
    seen.current = { id: draft.id, state: tab.state };
    if (before.id === draft.id && before.state !== tab.state && tab.state !== "idle") panel.current?.scrollIntoView?.({ block: "start" });
  }, [draft.id, tab.state]);

  return (
    <section ref={panel} className="response-panel" aria-label={panelTexts.region} data-state={tab.state}>
      {responseSections("toolbar").map(([id, Section]) => (
        <Section key={id} {...section} />
      ))}
      <header className="response-head">
        {sending ? (
          <div>
            <p className="response-headline">{panelTexts.running(displayName(draft.name))}</p>
            <p className="field-hint">{panelTexts.runningHint}</p>
          </div>
        ) : (
          <div>
            <p className="response-headline">{headline(tab)}</p>
            {tab.state === "server-error" && response?.statusCode === 0 && <p className="field-hint">{panelTexts.seeConsole}</p>}
          </div>
        )}
        {response && response.statusCode > 0 && !sending && (
          <p className="response-summary">
            <span className="response-status">{response.status}</span> <span>{panelTexts.summary(response.durationMs, response.bodyBytes)}</span>
          </p>
        )}
        {tab.previous && <p className="field-hint response-previous">{panelTexts.previous(durationText(tab.previous.durationMs), tab.previous.bodyBytes)}</p>}
        {sending && (
          <button type="button" className="danger" onClick={() => stopSend(draft.id)}>
            {panelTexts.stop}
          </button>
        )}
        <div className="response-actions">
          {responseSections("actions").map(([id, Section]) => (
            <Section key={id} {...section} />
          ))}
        </div>
      </header>
      {events && <EventsView events={events} live={sending} stopped={response?.streamStopped === true} />}
      {response && !(sending && events) && (
        <>
          {draft.protocol === "SOAP" && <SoapFaultBox body={response.body} />}
          <div className="editor-tabs" role="tablist" aria-label={panelTexts.tabsLabel}>
            {panelTexts.tabs.map((name) => (
              <button key={name} type="button" role="tab" className="editor-tab" data-tab={name} aria-selected={name === view} onClick={() => setView(name)}>
                {name}
              </button>
            ))}
          </div>
          <div className="response-view" role="tabpanel" data-view={view}>
            {view === "Body" && <BodyView response={response} />}
            {view === "Headers" && <HeadersView response={response} />}
            {view === "Cookies" && <CookiesView response={response} />}
            {view === "Tests" && <TestsView response={response} />}
            {view === "Timeline" && <Timeline response={response} section={section} />}
          </div>
        </>
      )}
      {responseSections("below").map(([id, Section]) => (
        <Section key={id} {...section} />
      ))}
    </section>
  );
}
