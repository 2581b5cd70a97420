// The request line: the protocol selector, the method (HTTP and SOAP), the URL or a protocol's own
// target field, Save and History. The URL and the params table follow each other.
import type { ReactNode } from "react";
import {
  hasMethodSelector,
  httpMethods,
  selectorProtocolOrder,
  type DraftPatch,
  type ProtocolLabel,
  type RequestDraft,
  type RequestSettings,
} from "../../requests/model";
import { historyTexts, saveTexts } from "../strings";
import { LineField } from "./fields";
import { paramsAfterUrlEdit } from "./params";
import { lineField, type LineFieldProps } from "./registry";
import { lineTexts } from "./strings";
import { editorTabs } from "./tabs";

export interface RequestLineProps {
  draft: RequestDraft;
  settings: RequestSettings;
  canWrite: boolean;
  saving: boolean;
  hasBase: boolean;
  onPatch(patch: DraftPatch): void;
  onSettings(change: (settings: RequestSettings) => RequestSettings, patch?: DraftPatch): void;
  onProtocol(protocol: ProtocolLabel): void;
  onMethod(method: string): void;
  onSave(): void;
  onHistory(): void;
  /** Send (or Stop) beside the target. */
  send?: ReactNode;
}

/** The URL; for protocols with a Params tab an edit reads the params from it again. */
export function UrlField({ draft, onPatch, onSettings }: LineFieldProps) {
  const withParams = editorTabs(draft.protocol).includes("Params");
  return (
    <LineField
      className="request-url"
      label={saveTexts.urlLabel}
      placeholder={saveTexts.urlPlaceholder}
      value={draft.url}
      onChange={(url) => {
        if (withParams) onSettings((s) => ({ ...s, http: { ...s.http, params: paramsAfterUrlEdit(url, s.http.params) } }), { url });
        else onPatch({ url });
      }}
    />
  );
}

export function RequestLine(props: RequestLineProps) {
  const { draft, settings, canWrite, saving, hasBase } = props;
  const Target = lineField(draft.protocol) ?? UrlField;
  return (
    <form
      className="request-line"
      onSubmit={(event) => {
        event.preventDefault();
        props.onSave();
      }}
    >
      <select aria-label={lineTexts.protocol} className="request-protocol" value={draft.protocol} onChange={(event) => props.onProtocol(event.target.value as ProtocolLabel)}>
        {selectorProtocolOrder.map((label) => (
          <option key={label} value={label}>
            {label}
          </option>
        ))}
      </select>
      {hasMethodSelector(draft.protocol) && (
        <select aria-label={saveTexts.methodLabel} value={draft.method} onChange={(event) => props.onMethod(event.target.value)}>
          {[...new Set([...httpMethods, draft.method].filter((m) => m !== ""))].map((method) => (
            <option key={method} value={method}>
              {method}
            </option>
          ))}
        </select>
      )}
      <Target draft={draft} settings={settings} onPatch={props.onPatch} onSettings={props.onSettings} />
      {props.send}
      <button type="submit" className="primary" disabled={!canWrite || saving}>
        {saving ? saveTexts.saving : saveTexts.save}
      </button>
      <button type="button" disabled={!hasBase} onClick={props.onHistory}>
        {historyTexts.open}
      </button>
    </form>
  );
}
