// The what's-new dialog: the notes of the entries shown, newest first; the automatic one also
// offers to stop showing itself after future updates.
import { useState } from "react";
import { Modal } from "../shell/Modal";
import type { ReleaseNote } from "./notes";
import { updateTexts } from "./strings";
import "./updates.css";

const t = updateTexts.whatsNew;

export function WhatsNewDialog({
  entries,
  automatic,
  onClose,
}: {
  entries: readonly ReleaseNote[];
  automatic: boolean;
  /** `optOut`: the automatic dialog's box was ticked. */
  onClose(optOut: boolean): void;
}) {
  const [optOut, setOptOut] = useState(false);
  const close = () => onClose(automatic && optOut);
  return (
    <Modal title={t.title(entries[0]?.version ?? "")} onClose={close} className="whats-new-dialog">
      <div className="whats-new-list">
        {entries.map((entry) => (
          <section key={entry.version} className="whats-new-entry" data-version={entry.version}>
            <h3>
              <span>{t.entryVersion(entry.version)}</span>
              <span className="whats-new-date">{entry.date}</span>
            </h3>
            <ul>
              {entry.highlights.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      {automatic && (
        <label className="whats-new-opt-out">
          <input type="checkbox" checked={optOut} onChange={(event) => setOptOut(event.target.checked)} />
          {t.dontShow}
        </label>
      )}
      <div className="ask-actions">
        <button type="button" className="primary" onClick={close}>
          {t.gotIt}
        </button>
      </div>
    </Modal>
  );
}
