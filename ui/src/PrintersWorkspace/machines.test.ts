// The built-in presets, a machine's geometry by kind and by its own values, and the state word
// with its label and colour group.
import { describe, expect, it } from "vitest";
import { create, type MessageInitShape } from "@bufbuild/protobuf";
import { PrinterConnectionSchema, PrinterPresetSchema, PrinterRuntimeSnapshotSchema, PrinterSchema } from "../gen/movrane/printers/v1/printers_pb.js";
import { BUILT_IN_PRESETS, machineGeometry, printerState, sortPresets, stateGroup, stateLabel } from "./machines";

describe("built-in presets", () => {
  it("are the eight machines in table order, all rectangular with a front-left origin", () => {
    expect(BUILT_IN_PRESETS.map((p) => [p.id, p.displayName, p.sortOrder])).toEqual([
      ["elegoo-neptune-3-max", "Elegoo Neptune 3 Max", 10],
      ["elegoo-neptune-4-max", "Elegoo Neptune 4 Max", 20],
      ["prusa-mk4", "Prusa MK4", 30],
      ["creality-ender-3-s1", "Creality Ender 3 S1", 40],
      ["voron-2-4-300", "Voron 2.4 300", 50],
      ["bambu-lab-x1-carbon", "Bambu Lab X1 Carbon", 60],
      ["3d-labs-corexy-300", "3D Labs CoreXY 300", 70],
      ["elegoo-saturn-3", "Elegoo Saturn 3", 80],
    ]);
    expect(new Set(BUILT_IN_PRESETS.map((p) => `${p.bedShape} ${p.originMode}`))).toEqual(new Set(["rectangular front_left"]));
    const saturn = BUILT_IN_PRESETS[7];
    expect([saturn.buildVolumeXMm, saturn.buildVolumeYMm, saturn.buildVolumeZMm, saturn.nozzleDiameterMm, saturn.positiveYDirection]).toEqual([218.88, 122.88, 250, 0, "front"]);
  });

  it("sort by order, then by display name", () => {
    const preset = (id: string, manufacturer: string, model: string, sortOrder: number) => create(PrinterPresetSchema, { id, manufacturer, model, sortOrder });
    const sorted = sortPresets([preset("c", "Zed", "One", 5), preset("b", "Acme", "Two", 5), preset("a", "Acme", "One", 9)]);
    expect(sorted.map((p) => p.id)).toEqual(["b", "c", "a"]);
  });
});

describe("machineGeometry", () => {
  const printer = (change: MessageInitShape<typeof PrinterSchema> = {}) => create(PrinterSchema, change);
  const sizes = (g: ReturnType<typeof machineGeometry>) => [g.buildVolumeXMm, g.buildVolumeYMm, g.buildVolumeZMm, g.bedShape, g.originMode, g.positiveYDirection];

  it.each([
    ["fdm_bed_slinger", [235, 235, 250, "rectangular", "front_left", "back"]],
    ["fdm_corexy", [300, 300, 300, "rectangular", "front_left", "back"]],
    ["fdm_delta", [260, 260, 330, "round", "center", "back"]],
    ["resin_msla", [218, 122, 250, "rectangular", "front_left", "front"]],
    ["custom_motion", [300, 300, 300, "rectangular", "front_left", "back"]],
    ["", [235, 235, 250, "rectangular", "front_left", "back"]],
    ["laser", [235, 235, 250, "rectangular", "front_left", "back"]],
  ])("kind %j without values of its own", (machineKind, expected) => {
    expect(sizes(machineGeometry(printer({ machineKind })))).toEqual(expected);
  });

  it("gives any Elegoo Neptune 3 Max, by name or by manufacturer and model, 420 x 420 x 500", () => {
    for (const change of [{ name: "Shop ELEGOO Neptune 3 Max" }, { manufacturer: "Elegoo", model: "Neptune 3 Max" }, { name: "elegoo neptune 3 max", machineKind: "fdm_corexy" }]) {
      expect(sizes(machineGeometry(printer(change))).slice(0, 3)).toEqual([420, 420, 500]);
    }
    expect(sizes(machineGeometry(printer({ manufacturer: "Elegoo", model: "Neptune 4 Max" }))).slice(0, 3)).toEqual([235, 235, 250]);
  });

  it("keeps the printer's own positive numbers and known words, and replaces the others", () => {
    const own = printer({ machineKind: "fdm_delta", buildVolumeXMm: 180, buildVolumeYMm: -1, buildVolumeZMm: Number.NaN, bedShape: "rectangular", originMode: "corner", positiveYDirection: "front" });
    expect(sizes(machineGeometry(own))).toEqual([180, 260, 330, "rectangular", "center", "front"]);
    const named = printer({ name: "Elegoo Neptune 3 Max", buildVolumeZMm: 480 });
    expect(sizes(machineGeometry(named)).slice(0, 3)).toEqual([420, 420, 480]);
  });
});

describe("state", () => {
  const runtime = (change: Record<string, string>) => create(PrinterRuntimeSnapshotSchema, change);
  const connection = (enabled: boolean, lastState: string) => create(PrinterConnectionSchema, { enabled, lastState });

  it.each([
    ["print state first", { runtime: runtime({ printState: "printing", connectionState: "connected" }) }, "printing"],
    ["then the connection state", { runtime: runtime({ connectionState: "connected" }) }, "connected"],
    ["then the first enabled connection", { runtime: runtime({}), connections: [connection(false, "ssh_ready"), connection(true, "ssh_unreachable")] }, "ssh_unreachable"],
    ["else idle", { runtime: runtime({}) }, "idle"],
    ["no runtime: the defaults' standby", {}, "standby"],
  ])("%s", (_name, change, state) => {
    expect(printerState(create(PrinterSchema, change))).toBe(state);
  });

  it.each([
    ["printing", "Printing", "printing"],
    ["paused", "Paused", "paused"],
    ["standby", "Idle", "idle"],
    ["complete", "Complete", "idle"],
    ["error", "Error", "error"],
    ["ready", "Ready", "printing"],
    ["connected", "Connected", "printing"],
    ["idle", "Idle", "idle"],
    ["cancelled", "Cancelled", "offline"],
    ["ssh_ready", "Ssh_ready", "offline"],
    ["unknown", "Unknown", "offline"],
    ["Printing", "Printing", "printing"],
  ])("%s reads %s in the %s group", (state, label, group) => {
    expect(stateLabel(state)).toBe(label);
    expect(stateGroup(state)).toBe(group);
  });
});
