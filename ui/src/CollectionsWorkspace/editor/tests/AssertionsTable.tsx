// The no-code checks table over one assertion list: each row's source, path, operator, expected
// value and its result against the last response. Request tabs, collection and folder pages mount it.
import {
  ASSERTION_SOURCES,
  newAssertion,
  OPERATORS_BY_SOURCE,
  operatorLabel,
  showsExpected,
  showsPath,
  sourceLabel,
  withSource,
  type Assertion,
  type AssertionOperator,
  type AssertionSource,
  type Resolve,
  type ResponseFacts,
} from "../../../run/assertions";
import { LineField, TextArea } from "../fields";
import { testTexts as t } from "../strings";
import { liveCell, type LiveCell } from "./live";

export interface AssertionsTableProps {
  assertions: readonly Assertion[];
  onChange(assertions: Assertion[]): void;
  /** The last response's facts; null before any send. */
  facts: ResponseFacts | null;
  /** Resolves the variables in expected values. */
  resolve: Resolve;
  canWrite: boolean;
}

/** The operators offered for a row: the source's, with a stored one outside them listed first. */
export function operatorChoices(assertion: Assertion): readonly AssertionOperator[] {
  const offered = OPERATORS_BY_SOURCE[assertion.source];
  return offered.includes(assertion.operator) ? offered : [assertion.operator, ...offered];
}

export function LiveResult({ cell }: { cell: LiveCell }) {
  if (cell.state === "pass" || cell.state === "fail") {
    return (
      <span className="live-result" data-state={cell.state} title={cell.detail || undefined}>
        <span className="live-mark" aria-label={cell.state === "pass" ? t.passed : t.failed} role="img">
          {cell.state === "pass" ? "✓" : "✕"}
        </span>
        <span className="live-actual">{cell.text}</span>
      </span>
    );
  }
  return (
    <span className="live-result" data-state={cell.state}>
      {cell.text}
    </span>
  );
}

function ExpectedEditor({ assertion, onExpected, canWrite }: { assertion: Assertion; onExpected(text: string): void; canWrite: boolean }) {
  if (!showsExpected(assertion.operator)) return <span className="cell-empty">{t.empty}</span>;
  const common = { value: assertion.expected, onChange: onExpected, label: t.columns.expected, readOnly: !canWrite };
  if (assertion.source === "ai") return <TextArea {...common} rows={2} placeholder={t.criterionPlaceholder} title={t.criterionTitle} />;
  if (assertion.operator === "jsonSchema") return <TextArea {...common} rows={4} className="code" placeholder={t.schemaPlaceholder} />;
  return <LineField {...common} placeholder={assertion.operator === "isType" ? t.typePlaceholder : t.valuePlaceholder} />;
}

function PathEditor({ assertion, onPath, canWrite }: { assertion: Assertion; onPath(text: string): void; canWrite: boolean }) {
  if (!showsPath(assertion.source)) return <span className="cell-empty">{t.empty}</span>;
  const source = assertion.source as "header" | "json" | "ai";
  return (
    <LineField
      value={assertion.path}
      onChange={onPath}
      label={t.columns.path}
      readOnly={!canWrite}
      placeholder={t.pathPlaceholder[source]}
      title={source === "ai" ? t.aiPathTitle : undefined}
    />
  );
}

export function AssertionsTable({ assertions, onChange, facts, resolve, canWrite }: AssertionsTableProps) {
  const replace = (index: number, next: Assertion) => onChange(assertions.map((a, i) => (i === index ? next : a)));
  return (
    <div className="assertions">
      {assertions.length === 0 ? (
        <div className="assertions-empty">
          <p className="assertions-empty-title">{t.noAssertions}</p>
          <p className="field-hint">{t.noAssertionsSentence}</p>
        </div>
      ) : (
        <table className="kv-rows assertions-table" aria-label={t.table}>
          <thead>
            <tr>
              <th>
                <span className="visually-hidden">{t.columns.on}</span>
              </th>
              <th>{t.columns.source}</th>
              <th>{t.columns.path}</th>
              <th>{t.columns.operator}</th>
              <th>{t.columns.expected}</th>
              <th>{t.columns.last}</th>
              <th>
                <span className="visually-hidden">{t.remove}</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {assertions.map((assertion, index) => (
              <tr key={assertion.id} data-assertion={assertion.id}>
                <td>
                  <input
                    type="checkbox"
                    aria-label={t.enabled}
                    checked={assertion.enabled}
                    disabled={!canWrite}
                    onChange={(e) => replace(index, { ...assertion, enabled: e.target.checked })}
                  />
                </td>
                <td>
                  <select
                    aria-label={t.columns.source}
                    value={assertion.source}
                    disabled={!canWrite}
                    onChange={(e) => replace(index, withSource(assertion, e.target.value as AssertionSource))}
                  >
                    {ASSERTION_SOURCES.map((source) => (
                      <option key={source} value={source}>
                        {sourceLabel(source, "editor")}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <PathEditor assertion={assertion} canWrite={canWrite} onPath={(path) => replace(index, { ...assertion, path })} />
                </td>
                <td>
                  <select
                    aria-label={t.columns.operator}
                    value={assertion.operator}
                    disabled={!canWrite}
                    onChange={(e) => replace(index, { ...assertion, operator: e.target.value as AssertionOperator })}
                  >
                    {operatorChoices(assertion).map((operator) => (
                      <option key={operator} value={operator}>
                        {operatorLabel(operator, "editor")}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <ExpectedEditor assertion={assertion} canWrite={canWrite} onExpected={(expected) => replace(index, { ...assertion, expected })} />
                </td>
                <td className="live-cell">
                  <LiveResult cell={liveCell(assertion, facts, resolve)} />
                </td>
                <td>
                  <button
                    type="button"
                    className="row-remove"
                    aria-label={t.remove}
                    title={t.remove}
                    disabled={!canWrite}
                    onClick={() => onChange(assertions.filter((_, i) => i !== index))}
                  >
                    ×
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div>
        <button type="button" disabled={!canWrite} onClick={() => onChange([...assertions, newAssertion()])}>
          {t.add}
        </button>
      </div>
    </div>
  );
}
