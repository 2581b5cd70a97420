// The export dialog of a service map: its File tab lists every format the map is written in, with
// its extension and a hint, and downloads the chosen one.
import { useState } from "react";
import { downloadBlob } from "../shell/download";
import { Modal } from "../shell/Modal";
import { exportMap, exportMapPng, mapFormats, type ServiceMap } from "./serviceMap";
import { exportTexts } from "./strings";

interface Choice {
  id: string;
  label: string;
  extension: string;
  hint: string;
}

const pngChoice: Choice = { id: "png", label: exportTexts.pngLabel, extension: ".png", hint: exportTexts.hints.png };
const choices: readonly Choice[] = [
  ...mapFormats.filter((format) => format.canExport).map((format) => ({ id: format.id, label: format.label, extension: format.extension, hint: exportTexts.hints[format.id] })),
  pngChoice,
];

/** The file of a format: text formats through their converter, PNG drawn in the page. */
async function exportedFile(map: ServiceMap, id: string): Promise<{ blob: Blob; fileName: string }> {
  if (id === pngChoice.id) return exportMapPng(map);
  const file = exportMap(map, id);
  return { blob: new Blob([file.content], { type: file.mime }), fileName: file.fileName };
}

type Status = { tone: "info" | "error"; text: string } | null;

export function ExportDialog({ map, onClose }: { map: ServiceMap; onClose(): void }) {
  const [chosen, setChosen] = useState("drawio");
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  const choice = choices.find((entry) => entry.id === chosen)!;
  const empty = map.nodes.length === 0;

  const download = async () => {
    setBusy(true);
    setStatus(null);
    try {
      const { blob, fileName } = await exportedFile(map, chosen);
      const saved = await downloadBlob(blob, fileName);
      setStatus({ tone: "info", text: saved.path ? exportTexts.savedTo(saved.path) : exportTexts.downloaded(saved.fileName) });
    } catch (error) {
      setStatus({ tone: "error", text: error instanceof Error && error.message !== "" ? error.message : exportTexts.failed });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={exportTexts.title} onClose={onClose} className="export-dialog">
      <div role="tablist" aria-label={exportTexts.tabs} className="export-tabs">
        <button type="button" role="tab" aria-selected="true" id="export-tab-file" aria-controls="export-panel-file">
          {exportTexts.fileTab}
        </button>
      </div>
      <div role="tabpanel" id="export-panel-file" aria-labelledby="export-tab-file">
        <fieldset className="export-formats">
          <legend>{exportTexts.formats}</legend>
          {choices.map((entry) => (
            <label key={entry.id} className="export-format" data-format={entry.id}>
              <input type="radio" name="export-format" value={entry.id} checked={chosen === entry.id} onChange={() => setChosen(entry.id)} />
              <span className="export-format-label">
                {entry.label} <code>{entry.extension}</code>
              </span>
              <span className="diagram-muted">{entry.hint}</span>
            </label>
          ))}
        </fieldset>
        {empty && <p className="diagram-muted">{exportTexts.emptyMap}</p>}
        {status && (
          <p className={status.tone === "error" ? "export-error" : "export-done"} role={status.tone === "error" ? "alert" : "status"}>
            {status.text}
          </p>
        )}
        <div className="ask-actions">
          <button type="button" onClick={onClose}>
            {exportTexts.close}
          </button>
          <button type="button" className="primary" disabled={empty || busy} onClick={() => void download()}>
            {busy ? exportTexts.downloading : exportTexts.download(choice.extension)}
          </button>
        </div>
      </div>
    </Modal>
  );
}
