// SOAP's Body tab: the envelope with its version and SOAPAction, the WSDL address with "Load
// operations" or a file, the operations grouped by port, and choosing one to fill the envelope.
import { useState } from "react";
import { defaultSoapSettings, prettyXml, soapEnvelope, switchSoapVersion, type SoapSettings } from "../../../requests/model";
import { resolveTemplates } from "../../../run/templates";
import { ask } from "../../../shell/ask";
import { setStatus } from "../../store";
import { defaultSender } from "../fetching";
import { LineField, TextArea } from "../fields";
import type { EditorPanelProps } from "../registry";
import { soapTexts } from "../strings";
import { defaultWsdlUrl, loadWsdl } from "./load";
import { importWsdl, type WsdlImport, type WsdlOperation } from "./wsdl";

// What was loaded stays for the page's life, per WSDL address (or file name).
const loaded = new Map<string, WsdlImport>();

export function forgetLoadedWsdl(): void {
  loaded.clear();
}

const operationKey = (operation: WsdlOperation) => `${operation.port}#${operation.name}`;

/** The operations by port and version, in the order they came. */
export function operationGroups(operations: readonly WsdlOperation[]): { label: string; operations: WsdlOperation[] }[] {
  const groups = new Map<string, WsdlOperation[]>();
  for (const operation of operations) {
    const label = soapTexts.group(operation.port, operation.version);
    groups.set(label, [...(groups.get(label) ?? []), operation]);
  }
  return [...groups].map(([label, list]) => ({ label, operations: list }));
}

/** Whether choosing an operation may replace the body without asking. */
export function replaceableBody(body: string, samples: readonly string[]): boolean {
  const text = body.trim();
  return text === "" || text === soapEnvelope("1.1").trim() || text === soapEnvelope("1.2").trim() || samples.some((s) => s.trim() === text);
}

export function SoapBodyPanel({ draft, settings, variables, onPatch, onSettings }: EditorPanelProps) {
  const soap = settings.soap ?? defaultSoapSettings();
  const wsdlUrl = soap.wsdlUrl.trim() !== "" ? soap.wsdlUrl : defaultWsdlUrl(draft.url);
  // Where the listed operations came from: the WSDL address, or a file (which names no address).
  const [source, setSource] = useState<{ key: string; file: boolean }>({ key: wsdlUrl, file: false });
  const [result, setResult] = useState<WsdlImport | null>(() => loaded.get(wsdlUrl) ?? null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState("");
  const setSoap = (change: Partial<SoapSettings>, patch = {}) => onSettings((s) => ({ ...s, soap: { ...(s.soap ?? defaultSoapSettings()), ...change } }), patch);

  const take = (key: string, file: boolean, imported: WsdlImport) => {
    loaded.set(key, imported);
    setSource({ key, file });
    setResult(imported);
    setFailure(imported.operations.length === 0 ? soapTexts.noOperations : "");
    if (imported.operations.length > 0) setStatus(soapTexts.loaded(imported.operations.length, key), "success");
  };
  const loadUrl = async () => {
    setFailure("");
    const url = resolveTemplates(wsdlUrl, variables()).trim();
    if (url === "") return setFailure(soapTexts.enterUrl);
    setBusy(true);
    try {
      take(wsdlUrl, false, await loadWsdl(url, defaultSender));
    } catch (error) {
      setResult(null);
      setFailure(error instanceof Error ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };
  const loadFile = async (file: File) => {
    setFailure("");
    try {
      take(file.name, true, await importWsdl({ text: await file.text() }));
    } catch (error) {
      setResult(null);
      setFailure(error instanceof Error ? error.message : String(error));
    }
  };

  const operations = result?.operations ?? [];
  const chosen = operations.find((o) => operationKey(o) === soap.operation);
  const choose = async (key: string) => {
    const operation = operations.find((o) => operationKey(o) === key);
    if (!operation) return;
    const soapChange = { version: operation.version, action: operation.soapAction, operation: key };
    const replace =
      replaceableBody(draft.body, operations.map((o) => o.envelope)) ||
      (await ask(soapTexts.replaceQuestion(operation.name), { confirmLabel: soapTexts.replace, cancelLabel: soapTexts.keep }));
    if (!replace) return setSoap(soapChange);
    setSoap({ ...soapChange, wsdlUrl: source.file ? soap.wsdlUrl : source.key }, { body: operation.envelope, ...(draft.url.trim() === "" ? { url: operation.endpoint } : {}) });
  };

  return (
    <div className="soap-panel">
      <p className="field-hint">
        <strong>{soapTexts.envelope}</strong> {soapTexts.envelopeNote[soap.version]}
      </p>
      <div className="form-grid">
        <label className="stacked-field">
          {soapTexts.version}
          <select
            value={soap.version}
            onChange={(event) => {
              const version = event.target.value === "1.2" ? "1.2" : "1.1";
              setSoap({ version }, draft.body.trim() !== "" ? { body: switchSoapVersion(draft.body, version) } : {});
            }}
          >
            <option value="1.1">1.1</option>
            <option value="1.2">1.2</option>
          </select>
        </label>
        <label className="stacked-field">
          {soapTexts.action}
          <LineField label={soapTexts.action} placeholder={soapTexts.actionPlaceholder} value={soap.action} onChange={(action) => setSoap({ action })} />
        </label>
      </div>
      <div className="wsdl-line">
        <label className="stacked-field">
          {soapTexts.wsdlUrl}
          <LineField label={soapTexts.wsdlUrl} value={wsdlUrl} onChange={(url) => setSoap({ wsdlUrl: url })} />
        </label>
        <button type="button" className="primary" disabled={busy} onClick={() => void loadUrl()}>
          {busy ? soapTexts.loading : soapTexts.load}
        </button>
        <label className="file-button">
          {soapTexts.fromFile}
          <input
            type="file"
            accept={soapTexts.fileTypes}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) void loadFile(file);
            }}
          />
        </label>
      </div>
      {failure && (
        <p className="panel-error" role="alert">
          {failure}
        </p>
      )}
      {operations.length > 0 && (
        <label className="stacked-field">
          {soapTexts.operation}
          <select value={chosen ? soap.operation : ""} onChange={(event) => void choose(event.target.value)}>
            <option value="">{soapTexts.chooseOperation}</option>
            {operationGroups(operations).map((group) => (
              <optgroup key={group.label} label={group.label}>
                {group.operations.map((o) => (
                  <option key={operationKey(o)} value={operationKey(o)}>
                    {o.name}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </label>
      )}
      {chosen?.documentation && <p className="operation-docs">{chosen.documentation}</p>}
      {result && result.warnings.length > 0 && (
        <details className="panel-card wsdl-warnings">
          <summary>
            {soapTexts.warnings} ({result.warnings.length})
          </summary>
          <ul>
            {result.warnings.map((warning) => (
              <li key={warning}>{warning}</li>
            ))}
          </ul>
        </details>
      )}
      <div className="panel-toolbar">
        <button type="button" onClick={() => onPatch({ body: prettyXml(draft.body) })}>
          {soapTexts.beautify}
        </button>
      </div>
      <TextArea className="code" label={soapTexts.envelope} value={draft.body} rows={18} onChange={(body) => onPatch({ body })} />
    </div>
  );
}
