// The G-code reader behind local previews: moves become segments per layer with their line type,
// decoded and scanned chunk by chunk so a file of any size is never held as one string. Pure.

export const lineTypes = [
  "outer_wall",
  "inner_wall",
  "bridge",
  "top_solid_infill",
  "solid_infill",
  "infill",
  "support_interface",
  "support",
  "skirt",
  "travel",
  "unknown",
] as const;
export type LineType = (typeof lineTypes)[number] | "retract";

export interface GcodeLimits {
  /** Segments kept for drawing, in all. */
  maxRenderedSegments: number;
  /** Segments kept for drawing, per layer. */
  maxRenderedSegmentsPerLayer: number;
}

export const defaultGcodeLimits: GcodeLimits = { maxRenderedSegments: 220_000, maxRenderedSegmentsPerLayer: 140 };

export interface GcodeSegment {
  lineNumber: number;
  lineType: LineType;
  x1: number;
  y1: number;
  z1: number;
  x2: number;
  y2: number;
  z2: number;
  eDeltaMm: number;
  feedrateMmMin: number;
}

export interface GcodeLayer {
  /** From 1, in the order the layer first appeared in the file. */
  index: number;
  zMm: number;
  extrusionMm: number;
  /** Extruding segments of the layer. */
  segmentCount: number;
  /** The extruding segments kept for drawing. */
  segments: GcodeSegment[];
}

export interface GcodeBounds {
  minX: number;
  minY: number;
  minZ: number;
  maxX: number;
  maxY: number;
  maxZ: number;
}

export interface GcodeParseResult {
  bounds: GcodeBounds;
  /** Sorted by Z. */
  layers: GcodeLayer[];
  lineCount: number;
  keptCount: number;
  /** Extruding segments, or every move when none extrudes. */
  segmentCount: number;
  /** Every move that changed X, Y or Z. */
  moveCount: number;
  extrudingCount: number;
  totalExtrusionMm: number;
}

/** The type a ";TYPE:" comment names, by the first rule that matches. */
export function lineTypeOf(name: string): LineType {
  const text = name.trim().toLowerCase();
  if (text.includes("external perimeter") || text.includes("outer wall")) return "outer_wall";
  if (text.includes("overhang")) return "bridge";
  if (text.includes("perimeter") || text.includes("inner wall")) return "inner_wall";
  if (text.includes("top solid")) return "top_solid_infill";
  if (text.includes("solid infill")) return "solid_infill";
  if (text.includes("sparse infill") || text === "infill") return "infill";
  if (text.includes("support interface")) return "support_interface";
  if (text.includes("support")) return "support";
  if (text.includes("skirt") || text.includes("brim")) return "skirt";
  if (text.includes("travel")) return "travel";
  return "unknown";
}

// A letter, an optional "-" and a decimal number: "X10", "E.0324", "Z5.", "Y-3.5".
const wordPattern = /([A-Z])(-?(?:\d+\.?\d*|\.\d+))/g;
const moves = new Set(["G0", "G00", "G1", "G01"]);
// Arcs are drawn as one straight segment to their end point: dropping them would draw a false
// line from the arc's start to the next move, carrying the arc's extrusion.
const arcs = new Set(["G2", "G02", "G3", "G03"]);

function emptyBounds(): GcodeBounds {
  return { minX: Infinity, minY: Infinity, minZ: Infinity, maxX: -Infinity, maxY: -Infinity, maxZ: -Infinity };
}

function widen(bounds: GcodeBounds, x: number, y: number, z: number): void {
  if (x < bounds.minX) bounds.minX = x;
  if (y < bounds.minY) bounds.minY = y;
  if (z < bounds.minZ) bounds.minZ = z;
  if (x > bounds.maxX) bounds.maxX = x;
  if (y > bounds.maxY) bounds.maxY = y;
  if (z > bounds.maxZ) bounds.maxZ = z;
}

/** Reads G-code line by line as text arrives; `finish()` gives the result. */
export class GcodeScanner {
  private absolutePosition = true;
  private absoluteExtrusion = true;
  private type: LineType = "unknown";
  private x = 0;
  private y = 0;
  private z = 0;
  private e = 0;
  private feed = 0;
  private lineNumber = 0;
  private rest = "";
  private readonly layers = new Map<number, GcodeLayer>();
  private readonly moveBounds = emptyBounds();
  private readonly extrusionBounds = emptyBounds();
  private moveCount = 0;
  private extrudingCount = 0;
  private keptCount = 0;
  private totalExtrusion = 0;

  constructor(private readonly limits: GcodeLimits = defaultGcodeLimits) {}

  /** The next piece of text; a line cut at its end waits for the next piece. */
  push(text: string): void {
    const all = this.rest === "" ? text : this.rest + text;
    let start = 0;
    for (let end = all.indexOf("\n"); end >= 0; end = all.indexOf("\n", start)) {
      this.line(all.slice(start, end));
      start = end + 1;
    }
    this.rest = all.slice(start);
  }

  finish(): GcodeParseResult {
    if (this.rest !== "") {
      this.line(this.rest);
      this.rest = "";
    }
    const extruded = this.extrudingCount > 0;
    const source = extruded ? this.extrusionBounds : this.moveBounds;
    const bounds = this.moveCount === 0 ? { minX: 0, minY: 0, minZ: 0, maxX: 0, maxY: 0, maxZ: 0 } : { ...source };
    return {
      bounds,
      layers: [...this.layers.values()].sort((a, b) => a.zMm - b.zMm),
      lineCount: this.lineNumber,
      keptCount: this.keptCount,
      segmentCount: extruded ? this.extrudingCount : this.moveCount,
      moveCount: this.moveCount,
      extrudingCount: this.extrudingCount,
      totalExtrusionMm: this.totalExtrusion,
    };
  }

  private line(raw: string): void {
    this.lineNumber += 1;
    const text = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    const semicolon = text.indexOf(";");
    if (semicolon >= 0) {
      const comment = text.slice(semicolon + 1).trimStart();
      if (comment.length >= 5 && comment.slice(0, 5).toUpperCase() === "TYPE:") this.type = lineTypeOf(comment.slice(5));
    }
    const code = (semicolon >= 0 ? text.slice(0, semicolon) : text).trim().toUpperCase();
    if (code === "") return;
    wordPattern.lastIndex = 0;
    const first = wordPattern.exec(code);
    if (!first || first.index !== 0) return;
    const command = first[0];
    if (command === "G90") this.absolutePosition = true;
    else if (command === "G91") this.absolutePosition = false;
    else if (command === "M82") this.absoluteExtrusion = true;
    else if (command === "M83") this.absoluteExtrusion = false;
    else if (command === "G92") this.setPosition(code);
    else if (moves.has(command) || arcs.has(command)) this.move(code);
  }

  private words(code: string): Partial<Record<"X" | "Y" | "Z" | "E" | "F", number>> {
    const found: Partial<Record<"X" | "Y" | "Z" | "E" | "F", number>> = {};
    for (let match = wordPattern.exec(code); match; match = wordPattern.exec(code)) {
      const letter = match[1];
      if (letter === "X" || letter === "Y" || letter === "Z" || letter === "E" || letter === "F") {
        const value = Number(match[2]);
        if (Number.isFinite(value)) found[letter] = value;
      }
    }
    return found;
  }

  private setPosition(code: string): void {
    const w = this.words(code);
    if (w.X === undefined && w.Y === undefined && w.Z === undefined && w.E === undefined) {
      this.x = this.y = this.z = this.e = 0;
      return;
    }
    if (w.X !== undefined) this.x = w.X;
    if (w.Y !== undefined) this.y = w.Y;
    if (w.Z !== undefined) this.z = w.Z;
    if (w.E !== undefined) this.e = w.E;
  }

  private move(code: string): void {
    const w = this.words(code);
    const axis = (now: number, word: number | undefined) => (word === undefined ? now : this.absolutePosition ? word : now + word);
    const x = axis(this.x, w.X);
    const y = axis(this.y, w.Y);
    const z = axis(this.z, w.Z);
    const e = w.E === undefined ? this.e : this.absoluteExtrusion ? w.E : this.e + w.E;
    if (w.F !== undefined) this.feed = w.F;
    const delta = e - this.e;
    const moved = x !== this.x || y !== this.y || z !== this.z;
    if (moved) this.segment(x, y, z, delta);
    this.x = x;
    this.y = y;
    this.z = z;
    this.e = e;
  }

  private segment(x: number, y: number, z: number, delta: number): void {
    this.moveCount += 1;
    widen(this.moveBounds, this.x, this.y, this.z);
    widen(this.moveBounds, x, y, z);
    const key = Math.round(z * 1000);
    let layer = this.layers.get(key);
    if (!layer) {
      layer = { index: this.layers.size + 1, zMm: key / 1000, extrusionMm: 0, segmentCount: 0, segments: [] };
      this.layers.set(key, layer);
    }
    if (delta <= 0) return;
    this.extrudingCount += 1;
    layer.extrusionMm += delta;
    layer.segmentCount += 1;
    this.totalExtrusion += delta;
    widen(this.extrusionBounds, this.x, this.y, this.z);
    widen(this.extrusionBounds, x, y, z);
    if (this.keptCount < this.limits.maxRenderedSegments && layer.segments.length < this.limits.maxRenderedSegmentsPerLayer) {
      this.keptCount += 1;
      layer.segments.push({
        lineNumber: this.lineNumber,
        lineType: this.type,
        x1: this.x,
        y1: this.y,
        z1: this.z,
        x2: x,
        y2: y,
        z2: z,
        eDeltaMm: delta,
        feedrateMmMin: this.feed,
      });
    }
  }
}

export const decodeChunkBytes = 1 << 20;

/**
 * Parses `bytes` in chunks of a MiB, decoded as UTF-8 in streaming mode (junk becomes replacement
 * characters). `onProgress` gets "Parsing G-code... N%" at whole percentages read, from 5 % on,
 * at least 5 points apart.
 */
export function parseGcode(bytes: Uint8Array, limits: GcodeLimits = defaultGcodeLimits, onProgress?: (message: string) => void): GcodeParseResult {
  const decoder = new TextDecoder("utf-8");
  const scanner = new GcodeScanner(limits);
  let reported = 0;
  for (let offset = 0; offset < bytes.length; offset += decodeChunkBytes) {
    const end = Math.min(bytes.length, offset + decodeChunkBytes);
    scanner.push(decoder.decode(bytes.subarray(offset, end), { stream: end < bytes.length }));
    const percent = Math.floor((end / bytes.length) * 100);
    if (percent >= 5 && percent - reported >= 5) {
      reported = percent;
      onProgress?.(`Parsing G-code... ${percent}%`);
    }
  }
  scanner.push(decoder.decode());
  return scanner.finish();
}
