// The collection runner dialog: environment, iterations, delay, a data file and the two switches;
// results listed as they arrive, Stop, the summary, the three downloads and the Runs history.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";
import type { Collection, Folder, Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { CookieJar } from "../requests/cookies/jar";
import { DataFileError, readDataFile, type DataRow } from "../run/data";
import { htmlReport, jsonReport, junitReport, reportBaseName, reportText, runRecord } from "../run/reports";
import { cutDelay, cutIterations, runCollection, runTarget, treeOrder, type CollectionRunSummary } from "../run/runner";
import type { RequestRunResult } from "../run/step/types";
import { quelvarClient } from "../server/clients";
import { downloadBlob } from "../shell/download";
import { environmentsQuery } from "./data";
import { Modal } from "./Modal";
import type { Context } from "./operations";
import { runnerTexts as t } from "./strings";

export interface RunnerDialogProps {
  context: Context;
  collection: Collection;
  folderId?: string;
  folders: readonly Folder[];
  requests: readonly Request[];
  onClose(): void;
}

function statusLine(r: RequestRunResult): string {
  if (r.error && r.statusCode === 0) return r.error.code;
  return r.statusText === "" ? String(r.statusCode) : `${r.statusCode} ${r.statusText}`;
}

export function RunnerDialog({ context, collection, folderId, folders, requests, onClose }: RunnerDialogProps) {
  const environments = [...(useQuery(environmentsQuery(context.organizationId, context.workspaceId)).data ?? [])].sort((a, b) => a.name.localeCompare(b.name));
  const [environmentId, setEnvironmentId] = useState("");
  const [iterations, setIterations] = useState("1");
  const [delay, setDelay] = useState("0");
  const [rows, setRows] = useState<DataRow[] | null>(null);
  const [dataNote, setDataNote] = useState<string | null>(null);
  const [stopOnFailure, setStopOnFailure] = useState(false);
  const [save, setSave] = useState(false);
  const [running, setRunning] = useState(false);
  const [results, setResults] = useState<RequestRunResult[]>([]);
  const [summary, setSummary] = useState<{ run: CollectionRunSummary; at: Date } | null>(null);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);
  const stop = useRef<AbortController | null>(null);

  const target = runTarget(collection.name, folders, folderId);
  const runnable = treeOrder(folders, requests, folderId);

  async function readFile(file: File | undefined) {
    setRows(null);
    setDataNote(null);
    if (!file) return;
    try {
      const read = readDataFile(file.name, new Uint8Array(await file.arrayBuffer()));
      setRows(read);
      setIterations(String(read.length));
    } catch (error) {
      setDataNote(error instanceof DataFileError ? error.message : String(error));
    }
  }

  async function run() {
    const controller = new AbortController();
    stop.current = controller;
    setRunning(true);
    setResults([]);
    setSummary(null);
    setNote(null);
    try {
      const environment = environments.find((e) => e.id === environmentId);
      const done = await runCollection({
        collection,
        folders,
        requests,
        folderId,
        environment,
        options: { iterations: cutIterations(iterations), delayMs: cutDelay(delay), stopOnFailure },
        dataRows: rows ?? undefined,
        // A fresh jar per run: cookies of one run never leak into the next.
        jar: new CookieJar(),
        signal: controller.signal,
        onResult: (result) => setResults((list) => [...list, result]),
      });
      setSummary({ run: done, at: new Date() });
      if (save && done.total > 0) {
        const record = runRecord(done, { organizationId: context.organizationId, workspaceId: context.workspaceId, collectionId: collection.id, folderId });
        try {
          await quelvarClient().saveCollectionRun({ run: record });
          setNote({ text: t.saved, error: false });
        } catch {
          setNote({ text: reportText.saveFailed, error: true });
        }
      }
    } finally {
      stop.current = null;
      setRunning(false);
    }
  }

  const download = (kind: "json" | "xml" | "html") => {
    if (!summary) return;
    const base = reportBaseName(summary.run.target, summary.at);
    const [text, type] =
      kind === "json"
        ? [jsonReport(summary.run, summary.at), "application/json"]
        : kind === "xml"
          ? [junitReport(summary.run), "application/xml"]
          : [htmlReport(summary.run, summary.at, reportText.appGenerator), "text/html"];
    void downloadBlob(new Blob([text], { type }), `${base}.${kind}`);
  };

  return (
    <Modal title={t.title(target)} onClose={() => (running ? stop.current?.abort() : onClose())} wide className="collections-dialog runner-dialog">
      <div className="runner-fields">
        <label>
          {t.environment}
          <select value={environmentId} onChange={(e) => setEnvironmentId(e.target.value)} disabled={running}>
            <option value="">{t.noEnvironment}</option>
            {environments.map((e) => (
              <option key={e.id} value={e.id}>
                {e.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          {rows ? t.iterationsFromData(rows.length) : t.iterations}
          <input type="number" min={1} max={100} value={iterations} disabled={running || rows !== null} onChange={(e) => setIterations(e.target.value)} onBlur={() => setIterations(String(cutIterations(iterations)))} />
        </label>
        <label>
          {t.delay}
          <input type="number" min={0} max={60000} step={100} value={delay} disabled={running} onChange={(e) => setDelay(e.target.value)} onBlur={() => setDelay(String(cutDelay(delay)))} />
        </label>
        <label>
          {t.dataFile}
          <input type="file" accept=".csv,.json,text/csv,application/json" disabled={running} onChange={(e) => void readFile(e.target.files?.[0])} />
        </label>
        {dataNote && (
          <p className="collections-error" role="alert">
            {dataNote}
          </p>
        )}
        <label className="runner-check">
          <input type="checkbox" checked={stopOnFailure} disabled={running} onChange={(e) => setStopOnFailure(e.target.checked)} />
          {t.stopOnFailure}
        </label>
        <label className="runner-check">
          <input type="checkbox" checked={save} disabled={running} onChange={(e) => setSave(e.target.checked)} />
          {t.saveToHistory}
        </label>
      </div>
      {runnable.runs.length === 0 && <p className="collections-note">{t.noRequests}</p>}
      {runnable.skipped.length > 0 && <p className="collections-note">{t.skipped(runnable.skipped.length)}</p>}
      {results.length > 0 && (
        <ol className="runner-results" aria-label={t.results}>
          {results.map((r, i) => (
            <li key={i} data-status={r.status}>
              <span className="runner-mark">{r.status === "passed" ? "✓" : "✗"}</span> {r.name} <span className="runner-method">{r.method}</span> {statusLine(r)} · {Math.round(r.durationMs)} ms
              {r.error && <span className="runner-error"> — {r.error.message}</span>}
              {(r.tests.length > 0 || r.warnings.length > 0) && (
                <ul className="runner-tests">
                  {r.tests.map((test, j) => (
                    <li key={`t${j}`} data-passed={test.passed} data-contract={test.contract === true || undefined}>
                      <span className="runner-mark">{test.passed ? "✓" : "✗"}</span> {test.name}
                      {!test.passed && test.expected !== undefined && <span className="runner-test-values"> — {t.expectedActual(test.expected, test.actual ?? "")}</span>}
                      {!test.passed && test.detail && <span className="runner-test-detail"> {test.detail}</span>}
                    </li>
                  ))}
                  {r.warnings.map((warning, j) => (
                    <li key={`w${j}`} className="runner-warning">
                      <span className="runner-mark">!</span> {warning}
                    </li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ol>
      )}
      {summary && (
        <div className="runner-summary" role="status">
          <p>
            {t.summary(summary.run.passed, summary.run.total, summary.run.failed, summary.run.errors, summary.run.durationMs)}
            {summary.run.stoppedEarly && ` ${t.stoppedEarly}`}
          </p>
          <div className="runner-downloads">
            <button type="button" onClick={() => download("json")}>
              {t.downloadJson}
            </button>
            <button type="button" onClick={() => download("xml")}>
              {t.downloadXml}
            </button>
            <button type="button" onClick={() => download("html")}>
              {t.downloadHtml}
            </button>
          </div>
        </div>
      )}
      {note && <p className={note.error ? "collections-error" : "collections-note"}>{note.text}</p>}
      <div className="ask-actions">
        {running ? (
          <button type="button" onClick={() => stop.current?.abort()}>
            {t.stop}
          </button>
        ) : (
          <button type="button" onClick={onClose}>
            {t.close}
          </button>
        )}
        <button type="button" className="primary" disabled={running || runnable.runs.length === 0} onClick={() => void run()}>
          {running ? t.running : t.run}
        </button>
      </div>
    </Modal>
  );
}
