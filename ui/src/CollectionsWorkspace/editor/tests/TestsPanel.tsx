// The request tab's Tests panel: the intro, "Generate from response", the checks table over
// `http.assertions`, and the checks the request inherits from its collection and folders.
import { inheritedAssertions, type RequestSettings, type ScopeLink } from "../../../requests/model";
import { resolveTemplates } from "../../../run/templates";
import { assertionName, readAssertions, type Assertion, type Resolve, type ResponseFacts } from "../../../run/assertions";
import type { EditorPanelProps } from "../registry";
import { responseFacts, useLastResponse } from "../response";
import { testTexts as t } from "../strings";
import { AssertionsTable, LiveResult } from "./AssertionsTable";
import { liveCell, withSuggestions } from "./live";

/**
 * The settings with `list` as the request's checks. Stored entries this version cannot read (an
 * unknown source or operator) are kept after them rather than lost on the next edit.
 */
export function withAssertions(settings: RequestSettings, list: readonly Assertion[]): RequestSettings {
  const stored = settings.http.assertions ?? [];
  const unread = stored.filter((entry) => readAssertions([entry]).length === 0);
  return { ...settings, http: { ...settings.http, assertions: [...list, ...unread] } };
}

export function InheritedAssertions({ chain, facts, resolve }: { chain: readonly ScopeLink[]; facts: ResponseFacts | null; resolve: Resolve }) {
  const rows = inheritedAssertions(chain).flatMap((entry) => readAssertions([entry.assertion]).map((assertion) => ({ ...entry, assertion })));
  if (rows.length === 0) return null;
  return (
    <section className="inherited-assertions" aria-label={t.inherited}>
      <h4>{t.inherited}</h4>
      <ul>
        {rows.map(({ assertion, scope, scopeName }, i) => (
          <li key={`${i}:${assertion.id}`} data-assertion={assertion.id}>
            <span className="inherited-name">{assertionName({ ...assertion, expected: safeResolve(resolve, assertion.expected) })}</span>
            <span className="field-hint">{t.scope(scope, scopeName)}</span>
            <LiveResult cell={liveCell(assertion, facts, resolve)} />
          </li>
        ))}
      </ul>
    </section>
  );
}

function safeResolve(resolve: Resolve, text: string): string {
  try {
    return resolve(text);
  } catch {
    return text;
  }
}

export function TestsPanel({ draft, settings, chain, variables, canWrite, onSettings }: EditorPanelProps) {
  const response = useLastResponse(draft.id);
  const facts = response !== null && response.statusCode > 0 ? responseFacts(response) : null;
  const resolve: Resolve = (text) => resolveTemplates(text, variables());
  const assertions = readAssertions(settings.http.assertions);
  const change = (list: Assertion[]) => onSettings((current) => withAssertions(current, list));

  return (
    <div className="tests-panel">
      <div className="panel-toolbar">
        <p className="field-hint tests-intro">{t.intro}</p>
        <button
          type="button"
          title={facts === null ? t.sendFirst : t.generateTitle}
          disabled={facts === null || !canWrite}
          onClick={() => facts && change(withSuggestions(assertions, facts))}
        >
          {t.generate}
        </button>
        {facts === null && <span className="field-hint">{t.sendFirst}</span>}
      </div>
      <AssertionsTable assertions={assertions} onChange={change} facts={facts} resolve={resolve} canWrite={canWrite} />
      <InheritedAssertions chain={chain} facts={facts} resolve={resolve} />
    </div>
  );
}
