// The add form as data: its defaults, a preset's fill, the kind switch to a custom printer, and
// the printer CreatePrinter gets from the form and the probe.
import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { PrinterRuntimeSnapshotSchema } from "../gen/movrane/printers/v1/printers_pb.js";
import { defaultAddForm, printerToCreate, withKind, withPreset } from "./addForm";
import { BUILT_IN_PRESETS } from "./machines";

const preset = (id: string) => BUILT_IN_PRESETS.find((p) => p.id === id)!;
const geometry = (f: ReturnType<typeof defaultAddForm>) => [f.presetId, f.machineKind, f.buildX, f.buildY, f.buildZ, f.nozzle, f.bedShape, f.originMode, f.positiveYDirection];

describe("the add form", () => {
  it("starts as an Elegoo Neptune 3 Max with an empty name and URL", () => {
    const form = defaultAddForm();
    expect([form.name, form.url, form.manufacturer, form.model]).toEqual(["", "", "Elegoo", "Neptune 3 Max"]);
    expect(geometry(form)).toEqual(["elegoo-neptune-3-max", "fdm_bed_slinger", "420", "420", "500", "0.4", "rectangular", "front_left", "back"]);
  });

  it("fills a preset's machine and name, then the kind switch makes it custom with the kind's geometry", () => {
    const voron = withPreset({ ...defaultAddForm(), url: "http://my-voron.local:7125" }, preset("voron-2-4-300"));
    expect([voron.name, voron.manufacturer, voron.model, voron.url]).toEqual(["2.4 300", "Voron", "2.4 300", "http://my-voron.local:7125"]);
    expect(geometry(voron)).toEqual(["voron-2-4-300", "fdm_corexy", "300", "300", "300", "0.4", "rectangular", "front_left", "back"]);
    const resin = withKind(voron, "resin_msla");
    expect(geometry(resin)).toEqual(["custom-printer", "resin_msla", "218", "122", "250", "0.4", "rectangular", "front_left", "front"]);
    expect([resin.name, resin.manufacturer]).toEqual(["2.4 300", "Voron"]);
    expect(geometry(withKind(resin, "fdm_delta")).slice(1)).toEqual(["fdm_delta", "260", "260", "330", "0.4", "round", "center", "back"]);
  });

  it("names a preset without a model by its display name", () => {
    const named = withPreset(defaultAddForm(), { ...preset("prusa-mk4"), model: "", displayName: "Workshop Prusa" });
    expect(named.name).toBe("Workshop Prusa");
  });
});

describe("printerToCreate", () => {
  const probe = { baseUrl: "http://my-voron.local:7125", websocketUrl: "ws://my-voron.local:7125/websocket", runtime: create(PrinterRuntimeSnapshotSchema, { printState: "standby" }) };

  it("takes the probe's URLs and runtime, the typed name, and the form's machine", () => {
    const form = { ...withPreset(defaultAddForm(), preset("elegoo-saturn-3")), name: "  Resin bay  ", url: "http://pi.local" };
    const printer = printerToCreate(form, probe);
    expect([printer.name, printer.baseUrl, printer.websocketUrl, printer.runtime?.printState]).toEqual(["Resin bay", probe.baseUrl, probe.websocketUrl, "standby"]);
    expect([printer.machineKind, printer.manufacturer, printer.model, printer.buildVolumeXMm, printer.buildVolumeYMm, printer.nozzleDiameterMm, printer.positiveYDirection]).toEqual([
      "resin_msla", "Elegoo", "Saturn 3", 218.88, 122.88, 0, "front",
    ]);
  });

  it("names a blank name after the typed URL's host, and sends unreadable measures as 0", () => {
    const form = { ...defaultAddForm(), name: " ", url: "http://my-voron.local:7125", buildX: "wide", buildY: "-3", nozzle: "" };
    const printer = printerToCreate(form, probe);
    expect(printer.name).toBe("my voron local");
    expect([printer.buildVolumeXMm, printer.buildVolumeYMm, printer.buildVolumeZMm, printer.nozzleDiameterMm]).toEqual([0, 0, 500, 0]);
    expect(printerToCreate({ ...form, url: "voron" }, probe).name).toBe("Klipper printer");
  });
});
