// The fleet: one card per printer with its state and colour group; choosing one selects it.
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { userTextOf } from "../server";
import { machineGeometry, printerState, stateGroup, stateLabel } from "./machines";
import { formatBuildVolume } from "./format";
import { texts } from "./strings";

export interface FleetState {
  printers: readonly Printer[];
  loading: boolean;
  error: unknown;
  ready: boolean;
}

export function StateChip({ printer }: { printer: Printer }) {
  const state = printerState(printer);
  return (
    <span className="printers-state" data-group={stateGroup(state)}>
      {stateLabel(state)}
    </span>
  );
}

export function PrinterList({ fleet, selectedId, onSelect }: { fleet: FleetState; selectedId: string | null; onSelect(id: string): void }) {
  if (!fleet.ready) return <p className="printers-not-ready">{texts.workspaceNotReady}</p>;
  return (
    <section className="printers-fleet" aria-label={texts.fleet}>
      {fleet.error !== null && (
        <p className="printers-error" role="alert">
          {userTextOf(fleet.error, texts.serverFallback)}
        </p>
      )}
      {fleet.loading && fleet.printers.length === 0 && <p className="printers-muted">{texts.loadingPrinters}</p>}
      {!fleet.loading && fleet.printers.length === 0 && fleet.error === null && <p className="printers-muted">{texts.noPrinters}</p>}
      <ul className="printers-cards">
        {fleet.printers.map((printer) => {
          const geometry = machineGeometry(printer);
          return (
            <li key={printer.id}>
              <button
                type="button"
                className="printers-card"
                data-printer={printer.id}
                aria-pressed={printer.id === selectedId}
                onClick={() => onSelect(printer.id)}
              >
                <span className="printers-card-name">{printer.name}</span>
                <StateChip printer={printer} />
                <span className="printers-muted">{`${printer.manufacturer} ${printer.model}`.trim()}</span>
                <span className="printers-muted">{formatBuildVolume(geometry.buildVolumeXMm, geometry.buildVolumeYMm, geometry.buildVolumeZMm)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
