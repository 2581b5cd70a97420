// The Timeline's timings: the phase bar with a hint per phase, the diagnosis line, and the
// comparison with the Quelvar server (runs each way, median and p95 per side, the verdict).
import { useRef, useState } from "react";
import { ask } from "../../shell/ask";
import { bestLocalRoad as probeLocalRoad, senders as roadSenders } from "../roads/route";
import type { SendInput, SendResult, Senders } from "../roads/types";
import { compareRoads, type Comparison, type LocalRoad } from "./compare";
import type { Cell } from "./comparison";
import { diagnosis, durationText, phases } from "./phases";
import { compareTexts } from "./strings";
import "./timings.css";

export interface TimingsViewProps {
  result: SendResult;
  /** The request as it really went out on its first hop. */
  input: SendInput;
  senders?: Senders;
  bestLocalRoad?: () => Promise<LocalRoad | undefined>;
  confirm?: (message: string) => Promise<boolean>;
}

const runChoices = [3, 5, 10] as const;
const sideNames: Record<LocalRoad, string> = { local: "This computer", desktop: "Desktop Agent", extension: "This browser" };

function PhaseBar({ result }: { result: SendResult }) {
  if (!result.timings) return null;
  const list = phases(result.timings);
  const sum = list.reduce((s, p) => s + p.durationMs, 0);
  return (
    <div className="timings-bar" role="list" aria-label="Phases">
      {list.map((phase) => (
        <div
          key={phase.key}
          role="listitem"
          className={`timings-phase timings-${phase.key}`}
          title={phase.hint}
          style={{ flexGrow: sum > 0 ? phase.durationMs / sum : 1 }}
        >
          <span className="timings-label">{phase.label}</span>
          <span className="timings-duration">{durationText(phase.durationMs)}</span>
        </div>
      ))}
    </div>
  );
}

const shown = (cell: Cell, key: keyof Cell) => (cell[key] === undefined ? compareTexts.none : durationText(cell[key]));

function ComparisonTable({ comparison }: { comparison: Comparison }) {
  if (comparison.table.length === 0 || comparison.localRoad === undefined) return null;
  return (
    <table className="timings-table">
      <thead>
        <tr>
          <th rowSpan={2}>{compareTexts.phase}</th>
          <th colSpan={2}>{sideNames[comparison.localRoad]}</th>
          <th colSpan={2}>{compareTexts.server}</th>
        </tr>
        <tr>
          <th>{compareTexts.median}</th>
          <th>{compareTexts.p95}</th>
          <th>{compareTexts.median}</th>
          <th>{compareTexts.p95}</th>
        </tr>
      </thead>
      <tbody>
        {comparison.table.map((row) => (
          <tr key={row.key}>
            <th scope="row">{row.label}</th>
            <td>{shown(row.local, "median")}</td>
            <td>{shown(row.local, "p95")}</td>
            <td>{shown(row.server, "median")}</td>
            <td>{shown(row.server, "p95")}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function TimingsView({ result, input, senders = roadSenders, bestLocalRoad = probeLocalRoad, confirm }: TimingsViewProps) {
  const [runs, setRuns] = useState<number>(5);
  const [progress, setProgress] = useState("");
  const [comparison, setComparison] = useState<Comparison | undefined>();
  const running = useRef<AbortController | undefined>(undefined);
  const line = result.timings ? diagnosis(result.timings) : "";

  async function start() {
    const controller = new AbortController();
    running.current = controller;
    setComparison(undefined);
    setProgress(compareTexts.running(0, 2 * runs));
    try {
      const outcome = await compareRoads(input, result, {
        runs,
        senders,
        bestLocalRoad,
        confirm: confirm ?? ((message) => ask(message)),
        signal: controller.signal,
        onProgress: (done, total) => setProgress(compareTexts.running(done, total)),
      });
      if (!outcome.declined) setComparison(outcome);
    } finally {
      running.current = undefined;
      setProgress("");
    }
  }

  return (
    <section className="timings-view">
      <PhaseBar result={result} />
      {line !== "" && <p className="timings-diagnosis">{line}</p>}
      <div className="timings-compare">
        <label>
          {compareTexts.runsLabel}{" "}
          <select value={runs} onChange={(e) => setRuns(Number(e.target.value))} disabled={progress !== ""}>
            {runChoices.map((n) => (
              <option key={n} value={n}>
                {compareTexts.runs[n]}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => void start()} disabled={progress !== ""}>
          {compareTexts.button}
        </button>
      </div>
      {progress !== "" && (
        <p className="timings-status" role="status">
          {progress}
        </p>
      )}
      {comparison && (
        <>
          <ComparisonTable comparison={comparison} />
          {comparison.failure !== "" && <p className="timings-failure">{comparison.failure}</p>}
          {comparison.verdict !== "" && <p className="timings-verdict">{comparison.verdict}</p>}
        </>
      )}
    </section>
  );
}
