// The Settings tab of HTTP, GraphQL and SOAP requests: the time-out and the send options.
import { useState } from "react";
import type { RequestSettings } from "../../requests/model";
import type { EditorPanelProps } from "./registry";
import { settingsTexts } from "./strings";
import { timeoutFromText, timeoutPlaceholder } from "./timeout";

type Options = RequestSettings["http"]["options"];

function Check({ label, hint, checked, onChange }: { label: string; hint?: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <div className="setting-check">
      <label>
        <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
        {label}
      </label>
      {hint && <p className="field-hint">{hint}</p>}
    </div>
  );
}

export function HttpSettingsPanel({ draft, settings, chain, onSettings }: EditorPanelProps) {
  // The text as typed while the field has the focus ("12." on the way to "12.6").
  const [typing, setTyping] = useState<string | null>(null);
  const stored = settings.http.timeoutMs;
  const options = settings.http.options;
  const setOption = (change: Partial<Options>) => onSettings((s) => ({ ...s, http: { ...s.http, options: { ...s.http.options, ...change } } }));
  return (
    <div className="settings-panel">
      <label className="stacked-field">
        {settingsTexts.timeout}
        <input
          type="text"
          inputMode="numeric"
          aria-label={settingsTexts.timeout}
          placeholder={timeoutPlaceholder(chain)}
          value={typing ?? (stored > 0 ? String(stored) : "")}
          onFocus={() => setTyping(stored > 0 ? String(stored) : "")}
          onBlur={() => setTyping(null)}
          onChange={(event) => {
            setTyping(event.target.value);
            const timeoutMs = timeoutFromText(event.target.value);
            onSettings((s) => ({ ...s, http: { ...s.http, timeoutMs } }));
          }}
        />
      </label>
      <Check label={settingsTexts.validateTls} checked={options.validateTlsCertificates} onChange={(on) => setOption({ validateTlsCertificates: on })} />
      <Check label={settingsTexts.followRedirects} checked={options.followRedirects} onChange={(on) => setOption({ followRedirects: on })} />
      <Check
        label={settingsTexts.resolveVariables}
        hint={settingsTexts.resolveVariablesHint}
        checked={options.resolveVariablesBeforeSend}
        onChange={(on) => setOption({ resolveVariablesBeforeSend: on })}
      />
      <Check
        label={settingsTexts.saveHistory}
        hint={draft.protocol === "GraphQL" ? settingsTexts.saveHistoryGraphql : undefined}
        checked={options.saveResponseHistory}
        onChange={(on) => setOption({ saveResponseHistory: on })}
      />
    </div>
  );
}
