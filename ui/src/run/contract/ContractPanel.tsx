// The contract of a selected collection: its document and when it was attached, the switch that
// turns the checks on and off, and a file input; a new version shows what changed for clients.
import { useId, useState, type ChangeEvent } from "react";
import { readScopeSettings } from "../../requests/model";
import { attachContractFile } from "./attach";
import { compareContracts } from "./compare";
import { readContract, settingsWithContract } from "./make";
import { panelTexts as texts } from "./strings";
import { changeSummary } from "./summary";
import "./contract.css";

export interface ContractPanelProps {
  settingsJson: string;
  canWrite: boolean;
  /** Stores the collection's new settings; false when the server refused them. */
  onSave(settingsJson: string): Promise<boolean>;
}

const accepted = ".json,.yaml,.yml,application/json,application/yaml,application/x-yaml,text/yaml,text/x-yaml";

function localTime(iso: string): string {
  const time = new Date(iso);
  return Number.isNaN(time.getTime()) ? iso : time.toLocaleString();
}

export function ContractPanel({ settingsJson, canWrite, onSave }: ContractPanelProps) {
  const contract = readContract(readScopeSettings(settingsJson));
  const [error, setError] = useState("");
  const [summary, setSummary] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const fileId = useId();
  const switchId = useId();

  async function save(next: string): Promise<boolean> {
    setBusy(true);
    try {
      return await onSave(next);
    } finally {
      setBusy(false);
    }
  }

  async function attach(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setError("");
    setSummary([]);
    const made = await attachContractFile(file);
    if ("error" in made) return setError(made.error);
    const compared = contract ? compareContracts(contract.spec, made.contract.spec) : undefined;
    if (await save(settingsWithContract(settingsJson, made.contract))) {
      // A failure to compare shows nothing.
      setSummary(compared && "report" in compared ? changeSummary(compared.report) : []);
    }
  }

  return (
    <section className="contract-panel" aria-labelledby={`${fileId}-heading`} data-busy={busy}>
      <h3 id={`${fileId}-heading`}>{texts.heading}</h3>
      <p className="contract-intro">{texts.intro}</p>
      {contract ? (
        <dl className="contract-facts">
          <dt>{texts.source}</dt>
          <dd className="contract-source">{contract.source}</dd>
          {contract.savedAt && (
            <>
              <dt>{texts.savedAt}</dt>
              <dd className="contract-saved-at">{localTime(contract.savedAt)}</dd>
            </>
          )}
        </dl>
      ) : (
        <p className="contract-none">{texts.none}</p>
      )}
      {contract && (
        <label className="contract-switch" htmlFor={switchId}>
          <input
            id={switchId}
            type="checkbox"
            role="switch"
            checked={contract.enabled}
            disabled={!canWrite || busy}
            onChange={() => void save(settingsWithContract(settingsJson, { ...contract, enabled: !contract.enabled }))}
          />
          {texts.enabled}
        </label>
      )}
      {canWrite ? (
        <div className="contract-attach">
          <label htmlFor={fileId}>{contract ? texts.replace : texts.attach}</label>
          <input id={fileId} type="file" accept={accepted} disabled={busy} onChange={(e) => void attach(e)} />
        </div>
      ) : (
        <p className="contract-read-only">{texts.readOnly}</p>
      )}
      {busy && <p className="contract-busy">{texts.saving}</p>}
      {error !== "" && (
        <p className="contract-error" role="alert">
          {error}
        </p>
      )}
      {summary.length > 0 && (
        <div className="contract-changes" aria-label={texts.changesHeading}>
          <h4>{texts.changesHeading}</h4>
          <p className="contract-head">{summary[0]}</p>
          <p className="contract-counts">{summary[1]}</p>
          {summary.length > 2 && (
            <ul>
              {summary.slice(2).map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          )}
        </div>
      )}
    </section>
  );
}
