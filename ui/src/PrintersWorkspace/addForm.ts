// The add-printer form as data: its defaults, what picking a preset or a kind fills in, and the
// printer that CreatePrinter saves from the form and the probe's answer. Pure.
import { create } from "@bufbuild/protobuf";
import { PrinterSchema, type Printer, type PrinterPreset, type ProbeMoonrakerResponse } from "../gen/movrane/printers/v1/printers_pb.js";
import { printerNameFromUrl } from "./format";
import { BUILT_IN_PRESETS, customPresetId, kindGeometry, type MachineGeometry } from "./machines";

export interface AddForm {
  presetId: string;
  name: string;
  manufacturer: string;
  model: string;
  machineKind: string;
  buildX: string;
  buildY: string;
  buildZ: string;
  nozzle: string;
  bedShape: string;
  originMode: string;
  positiveYDirection: string;
  url: string;
}

function sizes(geometry: Pick<MachineGeometry, "buildVolumeXMm" | "buildVolumeYMm" | "buildVolumeZMm">) {
  return { buildX: String(geometry.buildVolumeXMm), buildY: String(geometry.buildVolumeYMm), buildZ: String(geometry.buildVolumeZMm) };
}

/** The first built-in (Elegoo Neptune 3 Max) with an empty name and URL. */
export function defaultAddForm(): AddForm {
  const blank: AddForm = {
    presetId: "",
    name: "",
    manufacturer: "",
    model: "",
    machineKind: "",
    buildX: "",
    buildY: "",
    buildZ: "",
    nozzle: "",
    bedShape: "",
    originMode: "",
    positiveYDirection: "",
    url: "",
  };
  return { ...withPreset(blank, BUILT_IN_PRESETS[0]), name: "" };
}

/** Picking a preset fills every field but the URL; the name is its model, else its display name. */
export function withPreset(form: AddForm, preset: PrinterPreset): AddForm {
  return {
    ...form,
    presetId: preset.id,
    name: preset.model !== "" ? preset.model : preset.displayName,
    manufacturer: preset.manufacturer,
    model: preset.model,
    machineKind: preset.machineKind,
    ...sizes(preset),
    nozzle: String(preset.nozzleDiameterMm),
    bedShape: preset.bedShape,
    originMode: preset.originMode,
    positiveYDirection: preset.positiveYDirection,
  };
}

/** Another kind makes the printer a custom one with that kind's geometry. */
export function withKind(form: AddForm, kind: string): AddForm {
  const geometry = kindGeometry(kind);
  return {
    ...form,
    presetId: customPresetId,
    machineKind: geometry.machineKind,
    ...sizes(geometry),
    bedShape: geometry.bedShape,
    originMode: geometry.originMode,
    positiveYDirection: geometry.positiveYDirection,
  };
}

/** A measure the user typed; anything but a positive number is left to the kind's defaults (0). */
function measure(text: string): number {
  const value = Number(text.trim());
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/** The printer to save: the name as typed, or the URL's host name when it is blank. */
export function printerToCreate(form: AddForm, probe: Pick<ProbeMoonrakerResponse, "baseUrl" | "websocketUrl" | "runtime">): Printer {
  const name = form.name.trim();
  return create(PrinterSchema, {
    name: name !== "" ? name : printerNameFromUrl(form.url),
    baseUrl: probe.baseUrl,
    websocketUrl: probe.websocketUrl,
    runtime: probe.runtime,
    machineKind: form.machineKind,
    manufacturer: form.manufacturer.trim(),
    model: form.model.trim(),
    buildVolumeXMm: measure(form.buildX),
    buildVolumeYMm: measure(form.buildY),
    buildVolumeZMm: measure(form.buildZ),
    nozzleDiameterMm: measure(form.nozzle),
    bedShape: form.bedShape,
    originMode: form.originMode,
    positiveYDirection: form.positiveYDirection,
  });
}
