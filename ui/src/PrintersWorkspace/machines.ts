// Printer vocabularies, the built-in presets, a machine's geometry with its defaults by kind, and
// the printer's state word with its label and colour group. Pure.
import { create } from "@bufbuild/protobuf";
import { PrinterPresetSchema, type Printer, type PrinterPreset } from "../gen/movrane/printers/v1/printers_pb.js";
import { runtimeOf } from "./runtime";
import { stateLabels, vocabularyLabels } from "./strings";

export type MachineKind = keyof typeof vocabularyLabels.machineKind;
export type BedShape = keyof typeof vocabularyLabels.bedShape;
export type OriginMode = keyof typeof vocabularyLabels.originMode;
export type YDirection = keyof typeof vocabularyLabels.positiveYDirection;
export type SshAuthMode = keyof typeof vocabularyLabels.sshAuthMode;

export interface Choice<T extends string> {
  value: T;
  label: string;
}

function choices<T extends string>(labels: Readonly<Record<T, string>>): Choice<T>[] {
  return (Object.keys(labels) as T[]).map((value) => ({ value, label: labels[value] }));
}

export const machineKinds = choices(vocabularyLabels.machineKind);
export const bedShapes = choices(vocabularyLabels.bedShape);
export const originModes = choices(vocabularyLabels.originMode);
export const yDirections = choices(vocabularyLabels.positiveYDirection);
export const sshAuthModes = choices(vocabularyLabels.sshAuthMode);

function isKnown<T extends string>(labels: Readonly<Record<T, string>>, value: string): value is T {
  return Object.prototype.hasOwnProperty.call(labels, value);
}

export const isMachineKind = (value: string): value is MachineKind => isKnown(vocabularyLabels.machineKind, value);
export const isSshAuthMode = (value: string): value is SshAuthMode => isKnown(vocabularyLabels.sshAuthMode, value);

/** The preset picker's entry for a printer of the user's own measures. */
export const customPresetId = "custom-printer";

export function presetDisplayName(preset: Pick<PrinterPreset, "manufacturer" | "model" | "displayName">): string {
  const joined = `${preset.manufacturer} ${preset.model}`.trim();
  return joined !== "" ? joined : preset.displayName;
}

/** By `sortOrder`, then display name. */
export function sortPresets(presets: readonly PrinterPreset[]): PrinterPreset[] {
  return [...presets].sort((a, b) => a.sortOrder - b.sortOrder || presetDisplayName(a).localeCompare(presetDisplayName(b)));
}

type PresetRow = [id: string, manufacturer: string, model: string, kind: MachineKind, x: number, y: number, z: number, nozzle: number, y: YDirection, style: string, order: number];

const presetRows: PresetRow[] = [
  ["elegoo-neptune-3-max", "Elegoo", "Neptune 3 Max", "fdm_bed_slinger", 420, 420, 500, 0.4, "back", "bed_slinger_large", 10],
  ["elegoo-neptune-4-max", "Elegoo", "Neptune 4 Max", "fdm_bed_slinger", 420, 420, 480, 0.4, "back", "bed_slinger_large", 20],
  ["prusa-mk4", "Prusa", "MK4", "fdm_bed_slinger", 250, 210, 220, 0.4, "back", "bed_slinger_compact", 30],
  ["creality-ender-3-s1", "Creality", "Ender 3 S1", "fdm_bed_slinger", 220, 220, 270, 0.4, "back", "bed_slinger_compact", 40],
  ["voron-2-4-300", "Voron", "2.4 300", "fdm_corexy", 300, 300, 300, 0.4, "back", "corexy", 50],
  ["bambu-lab-x1-carbon", "Bambu Lab", "X1 Carbon", "fdm_corexy", 256, 256, 256, 0.4, "back", "corexy_enclosed", 60],
  ["3d-labs-corexy-300", "3D Labs", "CoreXY 300", "fdm_corexy", 300, 300, 300, 0.4, "back", "corexy", 70],
  ["elegoo-saturn-3", "Elegoo", "Saturn 3", "resin_msla", 218.88, 122.88, 250, 0, "front", "resin_msla", 80],
];

/** Offered when the server lists no presets; all rectangular with a front-left origin. */
export const BUILT_IN_PRESETS: readonly PrinterPreset[] = sortPresets(
  presetRows.map(([id, manufacturer, model, machineKind, x, y, z, nozzle, positiveYDirection, previewStyle, sortOrder]) =>
    create(PrinterPresetSchema, {
      id,
      manufacturer,
      model,
      displayName: `${manufacturer} ${model}`,
      machineKind,
      buildVolumeXMm: x,
      buildVolumeYMm: y,
      buildVolumeZMm: z,
      nozzleDiameterMm: nozzle,
      bedShape: "rectangular",
      originMode: "front_left",
      positiveYDirection,
      previewStyle,
      sortOrder,
    }),
  ),
);

export interface MachineGeometry {
  machineKind: MachineKind;
  buildVolumeXMm: number;
  buildVolumeYMm: number;
  buildVolumeZMm: number;
  bedShape: BedShape;
  originMode: OriginMode;
  positiveYDirection: YDirection;
}

const kindGeometries: Record<MachineKind, Omit<MachineGeometry, "machineKind">> = {
  fdm_bed_slinger: { buildVolumeXMm: 235, buildVolumeYMm: 235, buildVolumeZMm: 250, bedShape: "rectangular", originMode: "front_left", positiveYDirection: "back" },
  fdm_corexy: { buildVolumeXMm: 300, buildVolumeYMm: 300, buildVolumeZMm: 300, bedShape: "rectangular", originMode: "front_left", positiveYDirection: "back" },
  fdm_delta: { buildVolumeXMm: 260, buildVolumeYMm: 260, buildVolumeZMm: 330, bedShape: "round", originMode: "center", positiveYDirection: "back" },
  resin_msla: { buildVolumeXMm: 218, buildVolumeYMm: 122, buildVolumeZMm: 250, bedShape: "rectangular", originMode: "front_left", positiveYDirection: "front" },
  custom_motion: { buildVolumeXMm: 300, buildVolumeYMm: 300, buildVolumeZMm: 300, bedShape: "rectangular", originMode: "front_left", positiveYDirection: "back" },
};

/** The geometry a kind starts from; an unknown kind counts as a bed slinger, the form's first kind. */
export function kindGeometry(kind: string): MachineGeometry {
  const machineKind = isMachineKind(kind) ? kind : "fdm_bed_slinger";
  return { machineKind, ...kindGeometries[machineKind] };
}

const neptune3MaxVolume = { buildVolumeXMm: 420, buildVolumeYMm: 420, buildVolumeZMm: 500 };

function isNeptune3Max(text: string): boolean {
  const lower = text.toLowerCase();
  return lower.includes("elegoo") && lower.includes("neptune 3 max");
}

const positive = (value: number) => Number.isFinite(value) && value > 0;

/** The printer's own values where they are positive numbers and known words, else its kind's defaults. */
export function machineGeometry(
  printer: Pick<Printer, "name" | "manufacturer" | "model" | "machineKind" | "buildVolumeXMm" | "buildVolumeYMm" | "buildVolumeZMm" | "bedShape" | "originMode" | "positiveYDirection">,
): MachineGeometry {
  const base = kindGeometry(printer.machineKind);
  const fallback =
    isNeptune3Max(printer.name) || isNeptune3Max(`${printer.manufacturer} ${printer.model}`) ? { ...base, ...neptune3MaxVolume } : base;
  return {
    machineKind: fallback.machineKind,
    buildVolumeXMm: positive(printer.buildVolumeXMm) ? printer.buildVolumeXMm : fallback.buildVolumeXMm,
    buildVolumeYMm: positive(printer.buildVolumeYMm) ? printer.buildVolumeYMm : fallback.buildVolumeYMm,
    buildVolumeZMm: positive(printer.buildVolumeZMm) ? printer.buildVolumeZMm : fallback.buildVolumeZMm,
    bedShape: isKnown(vocabularyLabels.bedShape, printer.bedShape) ? printer.bedShape : fallback.bedShape,
    originMode: isKnown(vocabularyLabels.originMode, printer.originMode) ? printer.originMode : fallback.originMode,
    positiveYDirection: isKnown(vocabularyLabels.positiveYDirection, printer.positiveYDirection)
      ? printer.positiveYDirection
      : fallback.positiveYDirection,
  };
}

/** The snapshot's print state, else its connection state, else the first enabled connection's last state, else "idle". */
export function printerState(printer: Pick<Printer, "runtime" | "connections">): string {
  const runtime = runtimeOf(printer);
  if (runtime.printState) return runtime.printState;
  if (runtime.connectionState) return runtime.connectionState;
  const connection = printer.connections.find((c) => c.enabled);
  return connection?.lastState ? connection.lastState : "idle";
}

export function stateLabel(state: string): string {
  const known = stateLabels[state.toLowerCase()];
  if (known) return known;
  return state === "" ? "" : state.charAt(0).toUpperCase() + state.slice(1);
}

export type StateGroup = "printing" | "paused" | "error" | "idle" | "offline";

const groups: Record<string, StateGroup> = {
  printing: "printing",
  connected: "printing",
  ready: "printing",
  paused: "paused",
  error: "error",
  idle: "idle",
  standby: "idle",
  complete: "idle",
};

export function stateGroup(state: string): StateGroup {
  return groups[state.toLowerCase()] ?? "offline";
}
