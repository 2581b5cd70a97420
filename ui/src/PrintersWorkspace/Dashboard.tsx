// The selected printer's live telemetry: state, progress, layers, temperatures, position, file,
// times and filament, as the latest snapshot (live or refreshed) has them.
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { formatDuration, formatFilamentLength, formatFilamentWeight, formatTimeOfDay, movementLine } from "./format";
import { printerState, stateGroup, stateLabel } from "./machines";
import { runtimeOf } from "./runtime";
import { texts } from "./strings";

const d = texts.dashboard;

function Tile({ label, value, name }: { label: string; value: string; name: string }) {
  return (
    <div className="printers-tile" data-tile={name}>
      <span className="printers-tile-label">{label}</span>
      <span className="printers-tile-value">{value}</span>
    </div>
  );
}

export function Dashboard({ printer }: { printer: Printer }) {
  const r = runtimeOf(printer);
  const state = printerState(printer);
  const file = r.fileName !== "" ? r.fileName : r.filePath;
  return (
    <section className="printers-dashboard" aria-label={texts.sections.dashboard}>
      <header className="printers-dashboard-head">
        <h2>{printer.name}</h2>
        <span className="printers-state" data-group={stateGroup(state)}>
          {stateLabel(state)}
        </span>
        <span className="printers-muted">{`${d.capturedAt} ${formatTimeOfDay(r.capturedAt)}`}</span>
      </header>
      <div className="printers-progress" role="progressbar" aria-label={d.progress} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(r.progressRatio * 100)}>
        <span style={{ width: `${Math.min(100, Math.max(0, r.progressRatio * 100))}%` }} />
      </div>
      <div className="printers-tiles">
        <Tile name="progress" label={d.progress} value={d.percent(r.progressRatio)} />
        <Tile name="layers" label={d.layers} value={d.layerOf(r.currentLayer, r.totalLayers)} />
        <Tile name="hotend" label={d.hotend} value={d.temperature(r.hotendTempC, r.hotendTargetC)} />
        <Tile name="bed" label={d.bed} value={d.temperature(r.bedTempC, r.bedTargetC)} />
        <Tile name="file" label={d.file} value={file !== "" ? file : d.noFile} />
        <Tile name="print-time" label={d.printTime} value={formatDuration(r.printDurationSeconds)} />
        <Tile name="eta" label={d.eta} value={formatDuration(r.etaSeconds)} />
        <Tile name="total-time" label={d.totalTime} value={formatDuration(r.totalDurationSeconds)} />
        <Tile name="filament" label={d.filament} value={formatFilamentLength(r.filamentUsedMm, r.filamentTotalMm)} />
        <Tile name="filament-weight" label={d.filamentWeight} value={formatFilamentWeight(r.filamentUsedG, r.filamentTotalG)} />
        <Tile name="speed" label={d.speed} value={d.speedValue(r.speedMmS)} />
        <Tile name="flow" label={d.flow} value={d.flowValue(r.flowMm3S)} />
        <Tile name="fan" label={d.fan} value={d.percent(r.fanSpeedRatio)} />
        <Tile name="factors" label={d.factors} value={`${d.percent(r.speedFactor)} / ${d.percent(r.flowFactor)}`} />
        <Tile name="klipper" label={d.klipper} value={r.klipperState} />
        <Tile name="connection" label={d.connection} value={r.connectionState} />
      </div>
      <p className="printers-movement" data-tile="movement">
        <span className="printers-tile-label">{d.position}</span> <code>{movementLine(r)}</code>
      </p>
      {r.message !== "" && <p className="printers-muted">{`${d.message}: ${r.message}`}</p>}
      {r.slicer !== "" && <p className="printers-muted">{`${d.slicer}: ${r.slicer} ${r.slicerVersion}`.trim()}</p>}
    </section>
  );
}
