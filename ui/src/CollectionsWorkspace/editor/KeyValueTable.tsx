// A table of key-value rows (params, headers, gRPC metadata) with a spare row to type into, and
// its Bulk Edit text form; the Params, Headers and Metadata panels over it.
import { useRef, useState } from "react";
import { bulkTextToRows, newRow, paramsFromUrlIfEmpty, rowsToBulkText, applyParamsToUrl, type KeyValueRow } from "../../requests/model";
import { LineField, TextArea } from "./fields";
import type { EditorPanelProps } from "./registry";
import { tableTexts } from "./strings";

export interface KeyValueTableProps {
  title: string;
  rows: readonly KeyValueRow[];
  keyPlaceholder: string;
  onChange(rows: KeyValueRow[]): void;
}

export function KeyValueTable({ title, rows, keyPlaceholder, onChange }: KeyValueTableProps) {
  const [bulk, setBulk] = useState<string | null>(null);
  // The empty row at the end: typing into it makes it a row of the list.
  const spare = useRef<KeyValueRow>(newRow());
  const shown = [...rows, spare.current];

  const update = (id: string, change: Partial<KeyValueRow>) => {
    if (id === spare.current.id) {
      const row = { ...spare.current, ...change };
      spare.current = newRow();
      onChange([...rows, row]);
    } else onChange(rows.map((row) => (row.id === id ? { ...row, ...change } : row)));
  };

  return (
    <div className="kv-table" data-table={title}>
      <div className="panel-toolbar">
        <button
          type="button"
          aria-pressed={bulk !== null}
          onClick={() => setBulk(bulk === null ? rowsToBulkText(rows) : null)}
        >
          {bulk === null ? tableTexts.bulkEdit : tableTexts.keyValueEdit}
        </button>
      </div>
      {bulk !== null ? (
        <div className="kv-bulk">
          <TextArea
            label={tableTexts.bulkLabel(title)}
            value={bulk}
            rows={Math.max(6, bulk.split("\n").length + 1)}
            onChange={(text) => {
              setBulk(text);
              onChange(bulkTextToRows(text, rows));
            }}
          />
          {tableTexts.bulkHints.map((hint) => (
            <p key={hint} className="field-hint">
              {hint}
            </p>
          ))}
        </div>
      ) : (
        <table className="kv-rows">
          <thead>
            <tr>
              <th>
                <span className="visually-hidden">{tableTexts.enabled}</span>
              </th>
              <th>{tableTexts.key}</th>
              <th>{tableTexts.value}</th>
              <th>{tableTexts.description}</th>
              <th>
                <span className="visually-hidden">{tableTexts.removeRow}</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.map((row, index) => {
              const isSpare = row.id === spare.current.id;
              return (
                <tr key={row.id} data-row={index}>
                  <td>
                    <input type="checkbox" aria-label={tableTexts.enabled} checked={row.enabled} onChange={(event) => update(row.id, { enabled: event.target.checked })} />
                  </td>
                  <td>
                    <LineField label={tableTexts.key} placeholder={keyPlaceholder} value={row.key} onChange={(key) => update(row.id, { key })} />
                  </td>
                  <td>
                    <LineField label={tableTexts.value} placeholder={tableTexts.valuePlaceholder} value={row.value} onChange={(value) => update(row.id, { value })} />
                  </td>
                  <td>
                    <LineField
                      label={tableTexts.description}
                      placeholder={tableTexts.descriptionPlaceholder}
                      value={row.description}
                      onChange={(description) => update(row.id, { description })}
                    />
                  </td>
                  <td>
                    {!isSpare && (
                      <button type="button" className="icon" aria-label={tableTexts.removeRow} title={tableTexts.removeRow} onClick={() => onChange(rows.filter((r) => r.id !== row.id))}>
                        ×
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function ParamsPanel({ draft, settings, onSettings }: EditorPanelProps) {
  const rows = paramsFromUrlIfEmpty(settings, draft.url).http.params;
  return (
    <KeyValueTable
      title="Params"
      rows={rows}
      keyPlaceholder={tableTexts.keyPlaceholder.params}
      onChange={(params) => onSettings((s) => ({ ...s, http: { ...s.http, params } }), { url: applyParamsToUrl(draft.url, params) })}
    />
  );
}

export function HeadersPanel({ settings, onSettings }: EditorPanelProps) {
  return (
    <KeyValueTable
      title="Headers"
      rows={settings.http.headers}
      keyPlaceholder={tableTexts.keyPlaceholder.headers}
      onChange={(headers) => onSettings((s) => ({ ...s, http: { ...s.http, headers } }))}
    />
  );
}

export function MetadataPanel({ settings, onSettings }: EditorPanelProps) {
  return (
    <KeyValueTable
      title="Metadata"
      rows={settings.http.metadata}
      keyPlaceholder={tableTexts.keyPlaceholder.headers}
      onChange={(metadata) => onSettings((s) => ({ ...s, http: { ...s.http, metadata } }))}
    />
  );
}
