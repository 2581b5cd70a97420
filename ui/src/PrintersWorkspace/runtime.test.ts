// Reading a live message's runtime: the defaults, then each known field of the right type; the
// two 64-bit counts from a decimal text or a number.
import { describe, expect, it } from "vitest";
import { runtimeDefaults, runtimeFromLive, runtimeOf } from "./runtime";

describe("runtimeFromLive", () => {
  it("starts from the defaults", () => {
    for (const json of [undefined, null, "x", [], {}]) {
      const r = runtimeFromLive(json);
      expect([r.connectionState, r.klipperState, r.printState, r.hotendTempC, r.fileName, r.fileSizeBytes, r.capturedAt]).toEqual(["unknown", "unknown", "standby", 0, "", 0n, ""]);
    }
  });

  it("takes the known fields of the right type and leaves the rest at their defaults", () => {
    const r = runtimeFromLive({
      printState: "printing",
      hotendTempC: 215.4,
      hotendTargetC: "215",
      currentLayer: 12.7,
      totalLayers: "40",
      flowMm3S: 8.5,
      fileName: 7,
      capturedAt: "2026-01-02T10:00:00Z",
      bedTempC: Number.POSITIVE_INFINITY,
      somethingElse: "x",
    });
    expect([r.printState, r.hotendTempC, r.hotendTargetC, r.currentLayer, r.totalLayers, r.flowMm3S, r.fileName, r.capturedAt, r.bedTempC]).toEqual([
      "printing", 215.4, 0, 12, 0, 8.5, "", "2026-01-02T10:00:00Z", 0,
    ]);
    expect("somethingElse" in r).toBe(false);
  });

  it.each([
    ["9007199254740993", 9007199254740993n],
    [" 42 ", 42n],
    [2048, 2048n],
    [12.9, 12n],
    ["abc", 0n],
    ["-5", 0n],
    [-5, 0n],
    ["1e3", 0n],
    [true, 0n],
    [null, 0n],
  ])("fileSizeBytes %j becomes %s", (value, count) => {
    expect(runtimeFromLive({ fileSizeBytes: value }).fileSizeBytes).toBe(count);
    expect(runtimeFromLive({ filePositionBytes: value }).filePositionBytes).toBe(count);
  });

  it("a printer without a runtime has the defaults; a server runtime is read as it is", () => {
    expect(runtimeOf({ runtime: undefined })).toEqual(runtimeDefaults());
    const server = { ...runtimeDefaults(), printState: "" };
    expect(runtimeOf({ runtime: server }).printState).toBe("");
  });
});
