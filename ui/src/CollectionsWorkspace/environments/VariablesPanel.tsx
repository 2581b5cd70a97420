// The variables side panel: what the open request uses and where each value comes from, the
// selected environment's variables (edit, add, mark secret, remove), its group and deletion, the
// local ".env" file for the session, and the collection and folder variables the request inherits.
import { useState, type ChangeEvent } from "react";
import type { Environment, EnvironmentGroup } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { RequestDraft } from "../../requests/model";
import { variableLayers } from "../editor/variables";
import type { Context } from "../operations";
import { addConsoleEntry, addIssue, setStatus, useCollectionsStore } from "../store";
import { parseDotenv } from "./dotenv";
import { clearLocalEnv, loadLocalEnv, useLocalEnv } from "./localEnv";
import { groupOf } from "./model";
import { canWriteEnvironments, removeVariable, setVariable, toggleSecret } from "./operations";
import { setPanelOpen, useEnvironmentPanel, useLastRun } from "./selection";
import { environmentTexts as t, localEnvTexts, panelTexts, parseWarning } from "./strings";
import { namesSetByScripts, requestReferences, shownText, usageRows } from "./usage";
import { ValueField } from "./ValueField";

/** A file read for the session: the values in memory, the outcome said, skipped lines warned. */
export async function loadDotenvFile(file: File): Promise<void> {
  let text: string;
  try {
    text = await file.text();
  } catch {
    setStatus(localEnvTexts.readFailed(file.name), "error");
    return;
  }
  const { values, skipped } = parseDotenv(text);
  const n = Object.keys(values).length;
  loadLocalEnv(values, file.name);
  setStatus(localEnvTexts.loaded(n, file.name), skipped.length > 0 ? "info" : "success");
  addConsoleEntry({
    at: new Date().toISOString(),
    level: skipped.length > 0 ? "warning" : "info",
    source: localEnvTexts.source,
    message: skipped.length > 0 ? localEnvTexts.consoleSkipped(n, skipped.length) : localEnvTexts.consoleLoaded(n),
    detail: skipped.map((s) => s.message).join("\n"),
  });
  if (skipped.length > 0) {
    addIssue({ ...parseWarning, severity: "warning", source: localEnvTexts.source, detail: skipped.map((s) => s.message).join("\n") });
  }
}

function LockIcon({ closed }: { closed: boolean }) {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <rect x="4" y="11" width="16" height="10" rx="2" />
      <path d={closed ? "M8 11V7a4 4 0 0 1 8 0v4" : "M8 11V7a4 4 0 0 1 7.5-2"} />
    </svg>
  );
}

function EnvironmentRows({ context, environment, group, draft, focusKey }: { context: Context; environment: Environment; group: EnvironmentGroup | undefined; draft: RequestDraft | undefined; focusKey: string | null }) {
  const writable = canWriteEnvironments();
  const [newKey, setNewKey] = useState("");
  const [newValue, setNewValue] = useState("");
  const defined = new Map(environment.variables.map((v) => [v.key, v]));
  const pending = focusKey !== null && !defined.has(focusKey) ? [focusKey] : [];
  const keys = [...new Set([...(group?.variableKeys ?? []), ...environment.variables.map((v) => v.key), ...pending])];
  const used = new Set(draft ? requestReferences(draft) : []);
  const add = async () => {
    if (await setVariable(context, { key: newKey, value: newValue, adding: true })) {
      setNewKey("");
      setNewValue("");
    }
  };
  return (
    <>
      <p className="environment-sentence">{writable ? panelTexts.environmentSaved(environment.name, environment.variables.length) : panelTexts.readOnly(environment.name)}</p>
      <ul className="environment-rows">
        {keys.map((key) => {
          const variable = defined.get(key);
          const secret = variable?.isSecret ?? false;
          return (
            <li key={key} data-key={key} data-focused={key === focusKey} data-defined={variable !== undefined}>
              <span className="environment-key">{key}</span>
              <ValueField
                label={t.valueLabel(key)}
                value={variable?.value ?? ""}
                placeholder={panelTexts.hints.missing}
                secret={secret}
                disabled={!writable}
                autoFocus={key === focusKey}
                onCommit={(value) => void setVariable(context, { key, value })}
              />
              <button
                type="button"
                className="icon-button environment-secret"
                aria-pressed={secret}
                aria-label={secret ? t.secretOn(key) : t.secretOff}
                title={secret ? t.secretOn(key) : t.secretOff}
                disabled={!writable || !variable}
                onClick={() => void toggleSecret(context, key)}
              >
                <LockIcon closed={secret} />
              </button>
              <button type="button" className="icon-button" aria-label={t.removeVariable(key)} title={t.removeVariable(key)} disabled={!variable} onClick={() => void removeVariable(context, key, used.has(key))}>
                ×
              </button>
            </li>
          );
        })}
      </ul>
      <form
        className="environment-add"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <input aria-label={t.newKeyPlaceholder} placeholder={t.newKeyPlaceholder} value={newKey} onChange={(e) => setNewKey(e.target.value)} disabled={!writable} />
        <input aria-label={t.newValuePlaceholder} placeholder={t.newValuePlaceholder} value={newValue} onChange={(e) => setNewValue(e.target.value)} disabled={!writable} />
        <button type="submit" disabled={!writable}>
          {t.addVariable}
        </button>
      </form>
      <p className="environment-hint">{t.secretHint}</p>
    </>
  );
}

export function VariablesPanel({
  context,
  environment,
  groups,
  onEditGroup,
  onDelete,
}: {
  context: Context;
  environment: Environment | undefined;
  groups: readonly EnvironmentGroup[];
  onEditGroup(group: EnvironmentGroup): void;
  onDelete(environment: Environment): void;
}) {
  const focusKey = useEnvironmentPanel((s) => s.focusKey);
  const local = useLocalEnv();
  const activeId = useCollectionsStore((s) => s.activeRequestId);
  const draft = useCollectionsStore((s) => (s.activeRequestId !== null ? s.drafts[s.activeRequestId] : undefined));
  useCollectionsStore((s) => s.scriptGlobals);
  const lastRun = useLastRun((s) => (activeId !== null ? s.variablesSet[activeId] : undefined));
  const layers = variableLayers({ id: activeId ?? "" }, context);
  const group = environment ? groups.find((g) => g.id === environment.groupId) : undefined;
  const groupName = environment ? groupOf(groups, environment.groupId).name : "";
  const secretKeys = new Set(environment?.variables.filter((v) => v.isSecret).map((v) => v.key) ?? []);
  const rows = draft
    ? usageRows(requestReferences(draft), { ...layers, secretKeys, scriptSet: [...new Set([...namesSetByScripts(draft.settingsJson), ...(lastRun ?? [])])] })
    : [];
  const inherited = Object.entries(layers.inherited);
  const localCount = Object.keys(local.values).length;

  const pickFile = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file) void loadDotenvFile(file);
  };

  return (
    <aside className="variables-panel" aria-label={t.environmentsTitle}>
      <header className="variables-panel-head">
        <h2>{t.environmentsTitle}</h2>
        <button type="button" className="icon-button" aria-label={t.closePanel} title={t.closePanel} onClick={() => setPanelOpen(false)}>
          ×
        </button>
      </header>

      {draft && (
        <section className="variables-usage" aria-label={panelTexts.title}>
          <h3>{panelTexts.title}</h3>
          {rows.length === 0 ? (
            <p className="collections-empty">{panelTexts.empty}</p>
          ) : (
            <ul>
              {rows.map((row) => (
                <li key={row.name}>
                  <button type="button" className="variables-usage-row" data-variable={row.name} data-source={row.source} onClick={() => setPanelOpen(true, row.name)}>
                    <code>{row.name}</code>
                    <span className={`variables-source source-${row.source}`} title={row.hint || undefined}>
                      {row.label}
                    </span>
                    <span className="variables-value">{row.shown}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}

      <section className="variables-environment" aria-label={panelTexts.environmentSection}>
        <h3>{environment ? `${environment.name} · ${groupName}` : panelTexts.environmentSection}</h3>
        {environment ? (
          <>
            <div className="variables-actions">
              <button type="button" disabled={!group || !canWriteEnvironments()} onClick={() => group && onEditGroup(group)}>
                {t.editGroup}
              </button>
              <button type="button" className="danger" disabled={!canWriteEnvironments()} onClick={() => onDelete(environment)}>
                {t.deleteEnvironment}
              </button>
            </div>
            <EnvironmentRows key={environment.id} context={context} environment={environment} group={group} draft={draft} focusKey={focusKey} />
          </>
        ) : (
          <p className="collections-empty">{panelTexts.noEnvironment}</p>
        )}
      </section>

      <section className="variables-local" aria-label={panelTexts.localSection}>
        <h3>{panelTexts.localSection}</h3>
        <label className="variables-file">
          <span className="button-like">{localEnvTexts.load}</span>
          <input type="file" accept=".env,text/plain" aria-label={localEnvTexts.load} onChange={pickFile} />
        </label>
        <p className="environment-hint">{localEnvTexts.loadHint}</p>
        {local.fileName !== "" && (
          <>
            <p className="environment-sentence">{localEnvTexts.sessionOnly(local.fileName)}</p>
            <p className="environment-sentence">{localEnvTexts.overrides(localCount)}</p>
            <button type="button" onClick={clearLocalEnv}>
              {localEnvTexts.clear}
            </button>
          </>
        )}
      </section>

      {draft && (
        <section className="variables-inherited" aria-label={panelTexts.inheritedSection}>
          <h3>{panelTexts.inheritedSection}</h3>
          <p className="environment-sentence">{panelTexts.inherited(inherited.length)}</p>
          <ul>
            {inherited.map(([name, value]) => (
              <li key={name}>
                <code>{name}</code> <span className="variables-value">{shownText(value, false)}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </aside>
  );
}
