// The printed solid: the step table and its growth, outlines with holes, the box fallback, the
// band and width clamps, even sampling and the current layer's mix; and the scene's frame.
import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { GcodePreviewLayerSchema, GcodePreviewSegmentSchema, type GcodePreviewSegment } from "../../gen/movrane/printers/v1/printers_pb.js";
import { sceneFrame, toScene } from "./scene";
import {
  bandHeight,
  baseBoxWidth,
  buildPrintedSolid,
  chainPolygons,
  chooseLayers,
  classifyPolygons,
  currentLayerSample,
  initialStep,
  layersFor,
  medianLayerStep,
  sampleEvenly,
} from "./solid";

const seg = (x1: number, y1: number, x2: number, y2: number, lineType = "outer_wall", eDeltaMm = 0.1): GcodePreviewSegment =>
  create(GcodePreviewSegmentSchema, { x1, y1, x2, y2, lineType, eDeltaMm });
const ring = (x: number, y: number, size: number, lineType = "outer_wall") => [
  seg(x, y, x + size, y, lineType),
  seg(x + size, y, x + size, y + size, lineType),
  seg(x + size, y + size, x, y + size, lineType),
  seg(x, y + size, x, y, lineType),
];
const layer = (zMm: number, segments: GcodePreviewSegment[]) => create(GcodePreviewLayerSchema, { zMm, segments, segmentCount: segments.length });
const bed = { buildVolumeXMm: 300, buildVolumeYMm: 300, originMode: "front_left", positiveYDirection: "back" } as const;

describe("layers to build", () => {
  it.each([
    [360, 1],
    [361, 3],
    [700, 3],
    [701, 4],
    [1201, 6],
    [1801, 8],
    [2601, 10],
  ])("%s layers start at step %s", (count, step) => expect(initialStep(count)).toBe(step));

  it("takes the first, the last, every step-th and the current ±2, only up to the current when printed", () => {
    expect(layersFor(20, 5, 12, "all")).toEqual([1, 5, 10, 11, 12, 13, 14, 15, 20]);
    expect(layersFor(20, 5, 12, "printed")).toEqual([1, 5, 10, 11, 12]);
  });

  it("grows the step until the walls fit the budget, up to 28", () => {
    const wall = seg(0, 0, 1, 0);
    const heavy = Array.from({ length: 100 }, (_, i) => layer(0.2 * (i + 1), new Array(4000).fill(wall)));
    const { step, numbers } = chooseLayers(heavy, 50, "all");
    const cost = numbers.reduce((sum, n) => sum + (Math.abs(n - 50) <= 2 ? 1400 : 4000), 0);
    expect(cost).toBeLessThanOrEqual(160_000);
    const before = layersFor(100, step - 1, 50, "all").reduce((sum, n) => sum + (Math.abs(n - 50) <= 2 ? 1400 : 4000), 0);
    expect(before).toBeGreaterThan(160_000);
    // The last layer alone is over the budget: no step helps.
    const hopeless = Array.from({ length: 30 }, (_, i) => layer(0.2 * (i + 1), i === 29 ? new Array(170_000).fill(wall) : [wall]));
    expect(chooseLayers(hopeless, 1, "all").step).toBe(28);
  });
});

describe("outlines", () => {
  it("a square with a square hole is one outline with one hole; an island inside the hole is an outline again", () => {
    const polygons = chainPolygons([...ring(0, 0, 10), ...ring(3, 3, 4), ...ring(4, 4, 2)]);
    expect(polygons).toHaveLength(3);
    const outlines = classifyPolygons(polygons);
    expect(outlines.map((o) => [o.contour.length, o.holes.length])).toEqual([[4, 1], [4, 0]]);
  });

  it("an open chain closes nothing", () => {
    expect(chainPolygons([seg(0, 0, 10, 0), seg(10, 0, 10, 10), seg(10, 10, 0, 10)])).toEqual([]);
  });

  it("joins ends within the tolerance, segments given backwards included, and merges points closer than a quarter of it", () => {
    const polygons = chainPolygons([seg(0, 0, 10, 0), seg(10, 0, 10.01, 0.01), seg(10, 10, 10.01, 0.01), seg(10, 10, 0, 10), seg(0, 10, 0.1, 0.1)]);
    expect(polygons).toEqual([[[0, 0], [10, 0], [10, 10], [0, 10]]]);
  });

  it("extrudes an outline with a hole and falls back to boxes for an open chain", () => {
    const holed = buildPrintedSolid({ layers: [layer(0.2, [...ring(0, 0, 10), ...ring(3, 3, 4)])] }, 1, "all", bed);
    // 8 triangles on top and below, two per edge on the 8 side edges.
    expect(holed.solid.indices.length / 3).toBe(8 + 8 + 16);
    const open = buildPrintedSolid({ layers: [layer(0.2, [seg(0, 0, 10, 0), seg(10, 0, 10, 10)])] }, 1, "all", bed);
    expect(open.solid.indices.length / 3).toBe(2 * 12);
    expect(open.current.indices.length / 3).toBe(2 * 12);
  });
});

describe("sizes and sampling", () => {
  it("clamps the band and the box width", () => {
    expect(bandHeight(0.2, 10 / 300, 1)).toBeCloseTo(0.2 * (10 / 300) * 1.68, 9);
    expect(bandHeight(0.2, 10 / 300, 28)).toBe(0.18);
    expect(bandHeight(0.01, 0.001, 1)).toBe(0.008);
    expect(baseBoxWidth(10 / 300)).toBeCloseTo(0.7 * (10 / 300), 9);
    expect(baseBoxWidth(1)).toBe(0.026);
    expect(baseBoxWidth(0.001)).toBe(0.007);
  });

  it("the median Z step, 0.2 mm with fewer than two layers", () => {
    expect(medianLayerStep([layer(0.2, []), layer(0.4, []), layer(0.5, []), layer(0.8, [])])).toBeCloseTo(0.2, 9);
    expect(medianLayerStep([layer(0.3, [])])).toBe(0.2);
  });

  it("samples at positions ⌊i·m/n⌋", () => {
    expect(sampleEvenly([0, 1, 2, 3, 4, 5, 6, 7, 8, 9], 4)).toEqual([0, 2, 5, 7]);
    expect(sampleEvenly([1, 2], 5)).toEqual([1, 2]);
  });

  it("draws the current layer from 62 % walls, 24 % solid fill, then sparse infill", () => {
    const segments = [
      ...Array.from({ length: 1000 }, () => seg(0, 0, 1, 0, "outer_wall")),
      ...Array.from({ length: 1000 }, () => seg(0, 0, 1, 0, "solid_infill")),
      ...Array.from({ length: 1000 }, () => seg(0, 0, 1, 0, "infill")),
      ...Array.from({ length: 1000 }, () => seg(0, 0, 1, 0, "travel", 0)),
    ];
    const picked = currentLayerSample(segments, 1000);
    const count = (type: string) => picked.filter((s) => s.lineType === type).length;
    expect([count("outer_wall"), count("solid_infill"), count("infill"), count("travel")]).toEqual([620, 240, 140, 0]);
    const sparse = currentLayerSample([...Array.from({ length: 30 }, () => seg(0, 0, 1, 0, "support_interface")), ...Array.from({ length: 100 }, () => seg(0, 0, 1, 0, "skirt"))], 1000);
    expect(sparse).toEqual([]);
  });
});

describe("scene frame", () => {
  it.each([
    ["front_left", "back", [0, 0, 0], [-5, 0, 5]],
    ["front_left", "front", [0, 0, 0], [-5, 0, -5]],
    ["center", "back", [0, 0, 0], [0, 0, 0]],
    ["center", "front", [150, 150, 30], [5, 1, 5]],
  ] as const)("origin %s, Y+ to the %s: %j goes to %j", (originMode, positiveYDirection, point, expected) => {
    const frame = sceneFrame({ buildVolumeXMm: 300, buildVolumeYMm: 300, originMode, positiveYDirection });
    toScene(frame, point[0], point[1], point[2]).forEach((v, i) => expect(v).toBeCloseTo(expected[i], 9));
  });

  it("fits the bed and the preview's bounds together", () => {
    const frame = sceneFrame(bed, { minX: -100, minY: 0, maxX: 300, maxY: 300 });
    expect([frame.centerX, frame.scale]).toEqual([100, 10 / 400]);
  });
});
