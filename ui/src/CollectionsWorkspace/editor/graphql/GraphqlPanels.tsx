// GraphQL's tabs: the query with its operation choice and advice, the variables, and the schema
// from introspection, a URL or pasted text.
import { useState } from "react";
import { operationNameCheck, operationNames, type RequestSettings } from "../../../requests/model";
import { BodyEditor } from "../BodyPanel";
import { defaultSender } from "../fetching";
import { LineField, TextArea } from "../fields";
import type { EditorPanelProps } from "../registry";
import { graphqlTexts } from "../strings";
import { introspect, schemaFromUrl, schemaSummary } from "./schema";

type Graphql = RequestSettings["graphql"];
const setGraphql = (onSettings: EditorPanelProps["onSettings"], change: Partial<Graphql>) =>
  onSettings((s) => ({ ...s, graphql: { ...s.graphql, ...change } }));

export function QueryPanel({ draft, settings, onPatch, onSettings }: EditorPanelProps) {
  const names = operationNames(draft.body);
  const name = settings.graphql.operationName;
  const advice = operationNameCheck(draft.body, name);
  const setName = (operationName: string) => setGraphql(onSettings, { operationName });
  return (
    <div className="graphql-query">
      <div className="panel-toolbar">
        {names.length >= 2 ? (
          <label className="inline-field">
            {graphqlTexts.operation}
            <select value={names.includes(name) ? name : ""} onChange={(event) => setName(event.target.value)}>
              <option value="">{graphqlTexts.selectOperation}</option>
              {names.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <label className="inline-field operation-name">
            {graphqlTexts.operationName}
            <LineField label={graphqlTexts.operationName} value={name} onChange={setName} />
          </label>
        )}
        {names.length < 2 && (
          <span className="suggestions" aria-label={graphqlTexts.suggestions}>
            {names
              .filter((n) => n !== name)
              .map((n) => (
                <button key={n} type="button" className="suggestion" onClick={() => setName(n)}>
                  {n}
                </button>
              ))}
          </span>
        )}
      </div>
      <p className="panel-advice" data-tone={advice.tone}>
        {advice.message}
      </p>
      <TextArea className="code" label={graphqlTexts.query} value={draft.body} rows={16} onChange={(body) => onPatch({ body })} language="graphql" />
    </div>
  );
}

export function VariablesPanel({ settings, onSettings }: EditorPanelProps) {
  return (
    <BodyEditor
      json
      label={graphqlTexts.variables}
      placeholder={graphqlTexts.variablesPlaceholder}
      value={settings.graphql.variablesJson}
      onChange={(variablesJson) => setGraphql(onSettings, { variablesJson })}
    />
  );
}

const sources = ["introspection", "url", "paste"] as const;

export function SchemaPanel({ draft, settings, chain, variables, onSettings }: EditorPanelProps) {
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<{ loaded: boolean; error: string } | null>(null);
  const graphql = settings.graphql;
  const source = (sources as readonly string[]).includes(graphql.schemaSource) ? graphql.schemaSource : "introspection";

  const refresh = async () => {
    setBusy(true);
    setOutcome(null);
    try {
      const definition =
        source === "url" ? await schemaFromUrl(graphql.schemaUrl, variables(), defaultSender) : await introspect(draft, settings, chain, variables(), defaultSender);
      setGraphql(onSettings, { schemaDefinition: definition, schemaSource: source });
      setOutcome({ loaded: true, error: "" });
    } catch (error) {
      setOutcome({ loaded: false, error: error instanceof Error ? error.message : String(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="graphql-schema">
      <div className="panel-toolbar">
        <label className="inline-field">
          {graphqlTexts.source}
          <select value={source} onChange={(event) => setGraphql(onSettings, { schemaSource: event.target.value })}>
            {sources.map((s) => (
              <option key={s} value={s}>
                {graphqlTexts.sources[s]}
              </option>
            ))}
          </select>
        </label>
        {source !== "paste" && (
          <button type="button" className="primary" disabled={busy} onClick={() => void refresh()}>
            {busy ? graphqlTexts.refreshing : graphqlTexts.refresh}
          </button>
        )}
        <span className="schema-summary">{schemaSummary(graphql.schemaDefinition)}</span>
      </div>
      {source === "url" && (
        <label className="stacked-field">
          {graphqlTexts.schemaUrl}
          <LineField
            label={graphqlTexts.schemaUrl}
            placeholder={graphqlTexts.schemaUrlPlaceholder}
            value={graphql.schemaUrl}
            onChange={(schemaUrl) => setGraphql(onSettings, { schemaUrl })}
          />
        </label>
      )}
      {outcome?.loaded && (
        <div className="panel-card schema-loaded" role="status">
          <strong>{graphqlTexts.loaded}</strong> {schemaSummary(graphql.schemaDefinition)}
          {graphqlTexts.saveToReuse}
        </div>
      )}
      {outcome?.error && (
        <p className="panel-error" role="alert">
          {outcome.error}
        </p>
      )}
      {source === "paste" && (
        <TextArea
          className="code"
          label={graphqlTexts.definition}
          placeholder={graphqlTexts.definitionPlaceholder}
          value={graphql.schemaDefinition}
          rows={16}
          onChange={(schemaDefinition) => setGraphql(onSettings, { schemaDefinition, schemaSource: "paste" })}
        />
      )}
    </div>
  );
}
