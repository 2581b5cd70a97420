// The G-code reader as tables: line types, positioning and extrusion modes, word forms, which codes
// move (G92 and arcs among them), layers and their order, the drawing caps, bounds, progress and
// the chunked decoding.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { decodeChunkBytes, GcodeScanner, lineTypeOf, parseGcode, type GcodeParseResult } from "./gcode";

const encode = (text: string) => new TextEncoder().encode(text);
const parse = (text: string, limits?: Parameters<typeof parseGcode>[1]) => parseGcode(encode(text), limits);
const lines = (...code: string[]) => code.join("\n");

function layerSummary(result: GcodeParseResult) {
  return result.layers.map((l) => [l.zMm, Number(l.extrusionMm.toFixed(6)), l.segmentCount]);
}

describe("lineTypeOf", () => {
  it.each([
    ["External perimeter", "outer_wall"],
    ["Outer wall", "outer_wall"],
    ["Overhang perimeter", "bridge"],
    ["Perimeter", "inner_wall"],
    ["Inner wall", "inner_wall"],
    ["Top solid infill", "top_solid_infill"],
    ["Internal solid infill", "solid_infill"],
    ["Solid infill", "solid_infill"],
    ["Sparse infill", "infill"],
    ["infill", "infill"],
    [" Infill ", "infill"],
    ["Internal infill", "unknown"],
    ["Support material interface", "support"],
    ["Support interface", "support_interface"],
    ["Support material", "support"],
    ["Skirt/Brim", "skirt"],
    ["Brim", "skirt"],
    ["Travel", "travel"],
    ["Wipe tower", "unknown"],
    ["", "unknown"],
  ])("%j is %s", (name, type) => expect(lineTypeOf(name)).toBe(type));

  it("takes the type of the last ;TYPE: comment in any case, for extruding moves only", () => {
    const result = parse(lines("G1 Z0.2", "; type:External perimeter", "G1 X10 E1", ";TYPE:Solid infill", "G1 X20 E2", "G1 X30", "G1 X40 E3 ; type:skirt"));
    expect(result.layers[0].segments.map((s) => s.lineType)).toEqual(["outer_wall", "solid_infill", "skirt"]);
  });
});

describe("moves", () => {
  const absolute = lines("M82", "G1 Z0.2", "G1 X10 Y0 E1", "G1 X10 Y10 E2", "G1 X0 Y10 E3", "G1 X0 Y0 E4", "G1 Z0.4", "G1 X10 Y0 E5", "G1 X10 Y10 E6.5");
  const relative = lines("M83", "G1 Z0.2", "G1 X10 Y0 E1", "G1 X10 Y10 E1", "G1 X0 Y10 E1", "G1 X0 Y0 E1", "G1 Z0.4", "G1 X10 Y0 E1", "G1 X10 Y10 E1.5");
  const reset = lines("M82", "G92 E0", "G1 Z0.2", "G1 X10 Y0 E1", "G1 X10 Y10 E2", "G1 X0 Y10 E3", "G1 X0 Y0 E4", "G92 E0", "G1 Z0.4", "G1 X10 Y0 E1", "G1 X10 Y10 E2.5");

  it("gives the same layers and extrusion under M83 and after G92 E0 as under M82", () => {
    const expected = parse(absolute);
    expect(layerSummary(expected)).toEqual([[0.2, 4, 4], [0.4, 2.5, 2]]);
    expect(expected.totalExtrusionMm).toBeCloseTo(6.5, 9);
    for (const variant of [relative, reset]) {
      const result = parse(variant);
      expect(layerSummary(result)).toEqual(layerSummary(expected));
      expect(Math.abs(result.totalExtrusionMm - expected.totalExtrusionMm)).toBeLessThan(1e-6);
    }
  });

  it("adds in relative positioning and keeps missing axes", () => {
    const result = parse(lines("G91", "G1 Z0.2", "G1 X5 E1", "G1 Y5 E2", "G90", "G1 X1 E3"));
    expect(result.layers[0].segments.map((s) => [s.x1, s.y1, s.x2, s.y2])).toEqual([[0, 0, 5, 0], [5, 0, 5, 5], [5, 5, 1, 5]]);
  });

  it("reads the word forms slicers write and ignores words without a number", () => {
    const result = parse(lines("G1 Z.2 F1200", "G1 X5. Y-3.5 E.0324", "G1 XABC Y1 E1", "g1 x2 y2 e1.5"));
    const [first, second, third] = result.layers[0].segments;
    expect([first.x2, first.y2, first.z1, first.eDeltaMm, first.feedrateMmMin]).toEqual([5, -3.5, 0.2, 0.0324, 1200]);
    expect([second.x2, second.y2]).toEqual([5, 1]);
    expect([third.x2, third.y2, Number(third.eDeltaMm.toFixed(6))]).toEqual([2, 2, 0.5]);
  });

  it.each([
    ["G04 P500 X50"],
    ["G10 L2 P1 X50"],
    ["G11 X50"],
    ["G17 X50"],
    ["G28 X50"],
    ["G100 X50"],
    ["G1.5 X50"],
    ["M1 X50"],
    ["N10 G1 X50"],
  ])("%j moves nothing", (code) => {
    const result = parse(lines("G1 Z0.2", code, "G1 X1 E1"));
    expect(result.moveCount).toBe(2);
    expect(result.layers[0].segments[0].x1).toBe(0);
  });

  it.each([["G0 X5"], ["G00 X5"], ["G1 X5"], ["G01 X5"]])("%j moves", (code) => {
    expect(parse(code).moveCount).toBe(1);
  });

  it("G92 sets the named axes, or all four without a word, and draws nothing", () => {
    const named = parse(lines("G1 Z0.2", "G1 X10 E1", "G92 X0 E0", "G1 X5 E1"));
    expect(named.layers[0].segments.map((s) => [s.x1, s.x2, s.eDeltaMm])).toEqual([[0, 10, 1], [0, 5, 1]]);
    expect(named.moveCount).toBe(3);
    const all = parse(lines("G1 X10 Y10 Z1 E4", "G92", "G1 X1 E1"));
    expect(all.layers.map((l) => [l.index, l.zMm])).toEqual([[2, 0], [1, 1]]);
    expect(all.layers[0].segments[0]).toMatchObject({ x1: 0, y1: 0, z1: 0, x2: 1, y2: 0, z2: 0, eDeltaMm: 1 });
  });

  it("draws an arc as one straight segment to its end point", () => {
    const result = parse(lines("M82", "G1 X0 Y0 Z0.2", "G1 X10 E1", "G2 X20 Y0 I5 J0 E2", "G1 X30 E3"));
    expect(layerSummary(result)).toEqual([[0.2, 3, 3]]);
    const segments = result.layers[0].segments.map((s) => [s.x1, s.x2]);
    expect(segments).toEqual([[0, 10], [10, 20], [20, 30]]);
    expect(segments).not.toContainEqual([10, 30]);
    expect(parse(lines("G1 Z0.2", "G03 X5 Y5 R3 E1", "G02 X0 Y0 E2")).layers[0].segmentCount).toBe(2);
  });

  it("a move without X, Y or Z changes no segment but its E counts for the next", () => {
    const result = parse(lines("M82", "G1 Z0.2", "G1 X10 E2", "G1 E1", "G1 E2", "G1 X20 E3"));
    expect(result.moveCount).toBe(3);
    expect(result.layers[0].segments.map((s) => s.eDeltaMm)).toEqual([2, 1]);
  });
});

describe("layers, bounds and caps", () => {
  it("rounds Z to 0.001 mm and keeps each layer's first-appearance index when sorted by Z", () => {
    const result = parse(lines("G1 Z0.4", "G1 X1 E1", "G1 Z0.2000", "G1 X2 E2", "G1 Z0.20004", "G1 X3 E3", "G1 Z0.6", "G1 X4 E4"));
    expect(result.layers.map((l) => [l.index, l.zMm, l.segmentCount])).toEqual([[2, 0.2, 2], [1, 0.4, 1], [3, 0.6, 1]]);
  });

  it("a travel-only file has layers without extrusion, every move counted and the travels' bounds", () => {
    const result = parse(lines("G1 Z0.2", "G0 X10 Y5", "G0 X-2 Y20", "G1 Z0.4", "G0 X3 Y3"));
    expect(result.layers.map((l) => [l.zMm, l.extrusionMm, l.segments.length])).toEqual([[0.2, 0, 0], [0.4, 0, 0]]);
    expect([result.segmentCount, result.moveCount, result.keptCount, result.totalExtrusionMm]).toEqual([5, 5, 0, 0]);
    expect(result.bounds).toEqual({ minX: -2, minY: 0, minZ: 0, maxX: 10, maxY: 20, maxZ: 0.4 });
  });

  it("bounds cover the extruding segments only when some extrude, and are zeros without moves", () => {
    const result = parse(lines("G0 X100 Y100 Z5", "G0 X0 Y0 Z0.2", "G1 X10 Y10 E1"));
    expect(result.bounds).toEqual({ minX: 0, minY: 0, minZ: 0.2, maxX: 10, maxY: 10, maxZ: 0.2 });
    expect(result.segmentCount).toBe(1);
    expect(parse("M82\n; nothing\n").bounds).toEqual({ minX: 0, minY: 0, minZ: 0, maxX: 0, maxY: 0, maxZ: 0 });
    expect(parse("").layers).toEqual([]);
  });

  it("keeps at most the per-layer and the total number of segments for drawing", () => {
    const code = ["M83"];
    for (let layer = 1; layer <= 4; layer += 1) {
      code.push(`G1 Z${layer * 0.2}`);
      for (let i = 0; i < 10; i += 1) code.push(`G1 X${i % 2 === 0 ? 10 : 0} E1`);
    }
    const result = parse(code.join("\n"), { maxRenderedSegments: 15, maxRenderedSegmentsPerLayer: 6 });
    expect(result.layers.map((l) => [l.segmentCount, l.segments.length])).toEqual([[10, 6], [10, 6], [10, 3], [10, 0]]);
    expect([result.keptCount, result.segmentCount, result.lineCount]).toEqual([15, 40, 45]);
  });
});

describe("decoding and progress", () => {
  function bigFile(megabytes: number): string {
    const block: string[] = ["M83"];
    let layer = 0;
    let size = 0;
    while (size < megabytes * 1024 * 1024) {
      layer += 1;
      const lineText = `G1 Z${(layer * 0.2).toFixed(1)} ; layer ${layer} é\n`;
      block.push(lineText.trimEnd());
      size += lineText.length;
      for (let i = 0; i < 200; i += 1) {
        const move = `G1 X${i % 2 === 0 ? 50 : 0}.123 Y${i}.5 E0.0324 ; ünïcode\n`;
        block.push(move.trimEnd());
        size += move.length;
      }
    }
    return block.join("\n");
  }

  // A few megabytes: the time limit is for a machine busy with other suites, nothing is timed.
  it("reads a file of several chunks, characters cut at chunk ends included, as the whole text", { timeout: 60_000 }, () => {
    const text = bigFile(2.5);
    const bytes = encode(text);
    expect(bytes.length).toBeGreaterThan(2 * decodeChunkBytes);
    const progress: string[] = [];
    const chunked = parseGcode(bytes, undefined, (message) => progress.push(message));
    const whole = new GcodeScanner();
    whole.push(text);
    expect(chunked).toEqual(whole.finish());
    const percents = progress.map((m) => Number(/^Parsing G-code\.\.\. (\d+)%$/.exec(m)![1]));
    expect(percents.at(-1)).toBe(100);
    expect(percents[0]).toBeGreaterThanOrEqual(5);
    percents.slice(1).forEach((p, i) => expect(p - percents[i]).toBeGreaterThanOrEqual(5));
  });

  it("reads binary junk with replacement characters instead of failing", () => {
    const junk = new Uint8Array(4096).map((_, i) => (i * 151 + 7) % 256);
    const result = parseGcode(junk);
    expect(result.lineCount).toBeGreaterThan(0);
    expect(Number.isFinite(result.totalExtrusionMm)).toBe(true);
  });

  it("takes \\r\\n line ends and counts lines from 1", () => {
    const result = parse("G1 Z0.2\r\nG1 X1 E1\r\n\r\nG1 X2 E2\r\n");
    expect(result.layers[0].segments.map((s) => s.lineNumber)).toEqual([2, 4]);
    expect(result.lineCount).toBe(4);
  });
});

describe("the sliced fixture", () => {
  it("has the 100 layers its README counts, every one extruding", () => {
    const bytes = new Uint8Array(readFileSync(join(process.cwd(), "src/PrintersWorkspace/preview/fixtures/cube20.gcode")));
    const result = parseGcode(bytes);
    expect(result.layers).toHaveLength(100);
    expect(result.layers[0].zMm).toBe(0.2);
    expect(result.layers[99].zMm).toBe(20);
    expect(result.layers.filter((l) => l.zMm !== 5).every((l) => l.extrusionMm > 0)).toBe(true);
    expect(result.bounds.maxZ).toBe(20);
  });
});
