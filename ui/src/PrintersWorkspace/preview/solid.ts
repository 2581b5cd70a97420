// The printed solid of a G-code preview: layer outlines rebuilt from their walls and extruded into
// bands, boxes where no outline closes, and the current layer sampled on top. Pure; gives buffers.
import { ShapeUtils, Vector2 } from "three";
import type { GcodePreviewLayer, GcodePreviewSegment } from "../../gen/movrane/printers/v1/printers_pb.js";
import type { MachineGeometry } from "../machines";
import { sceneFrame, toScene, type SceneFrame } from "./scene";

export type SolidScope = "printed" | "all";

/** Segments cost at most this many in all across the layers built. */
export const solidSegmentBudget = 160_000;
/** Layers within 2 of the current one count every printed segment, at most this many each. */
export const nearLayerCap = 1_400;
export const maxStep = 28;
/** Wall ends closer than this join into one chain: half a common 0.4 mm nozzle. */
export const chainToleranceMm = 0.2;

const notMaterial = new Set(["travel", "support", "support_interface", "skirt", "retract"]);
const walls = new Set(["outer_wall", "inner_wall", "bridge", "unknown"]);
const solidFill = new Set(["solid_infill", "top_solid_infill", "bridge"]);

export const isPrinted = (s: GcodePreviewSegment) => s.eDeltaMm > 0 && !notMaterial.has(s.lineType);
export const isWall = (s: GcodePreviewSegment) => walls.has(s.lineType);

/** The first step for a layer count. */
export function initialStep(layerCount: number): number {
  if (layerCount > 2600) return 10;
  if (layerCount > 1800) return 8;
  if (layerCount > 1200) return 6;
  if (layerCount > 700) return 4;
  if (layerCount > 360) return 3;
  return 1;
}

/** Layer numbers (1 … n, in Z order) to build for `step`. */
export function layersFor(count: number, step: number, current: number, scope: SolidScope): number[] {
  const chosen: number[] = [];
  for (let n = 1; n <= count; n += 1) {
    if (scope === "printed" && n > current) break;
    if (n === 1 || n === count || n % step === 0 || Math.abs(n - current) <= 2) chosen.push(n);
  }
  return chosen;
}

/** The step, grown from the first one until the chosen layers' segments fit the budget. */
export function chooseLayers(layers: readonly GcodePreviewLayer[], current: number, scope: SolidScope): { step: number; numbers: number[] } {
  // Counted once per layer: the step may grow many times over thousands of layers.
  const wallCounts = layers.map((layer) => layer.segments.filter(isWall).length);
  const nearCounts = layers.map((layer, i) => (Math.abs(i + 1 - current) <= 2 ? Math.min(layer.segments.filter(isPrinted).length, nearLayerCap) : 0));
  const cost = (numbers: number[]) => numbers.reduce((sum, n) => sum + (Math.abs(n - current) <= 2 ? nearCounts[n - 1] : wallCounts[n - 1]), 0);
  let step = initialStep(layers.length);
  let numbers = layersFor(layers.length, step, current, scope);
  while (cost(numbers) > solidSegmentBudget && step < maxStep) {
    step += 1;
    numbers = layersFor(layers.length, step, current, scope);
  }
  return { step, numbers };
}

/** `n` items at evenly spaced positions ⌊i·m/n⌋, or all of them when there are no more than `n`. */
export function sampleEvenly<T>(items: readonly T[], n: number): T[] {
  if (items.length <= n) return [...items];
  return Array.from({ length: n }, (_, i) => items[Math.floor((i * items.length) / n)]);
}

type Point = [number, number];

const near = (a: Point, b: Point, tolerance: number) => Math.hypot(a[0] - b[0], a[1] - b[1]) <= tolerance;

/** Closed polygons from segments chained end to end; open chains give none. */
export function chainPolygons(segments: readonly GcodePreviewSegment[], tolerance = chainToleranceMm): Point[][] {
  const chains: Point[][] = [];
  let chain: Point[] | null = null;
  for (const s of segments) {
    const a: Point = [s.x1, s.y1];
    const b: Point = [s.x2, s.y2];
    const end = chain?.[chain.length - 1];
    if (chain && end && near(end, a, tolerance)) chain.push(b);
    else if (chain && end && near(end, b, tolerance)) chain.push(a);
    else {
      chain = [a, b];
      chains.push(chain);
    }
  }
  const polygons: Point[][] = [];
  for (const points of chains) {
    if (points.length < 4 || !near(points[0], points[points.length - 1], tolerance)) continue;
    const merged: Point[] = [];
    for (const p of points.slice(0, -1)) {
      if (merged.length === 0 || !near(merged[merged.length - 1], p, tolerance / 4)) merged.push(p);
    }
    if (merged.length >= 3) polygons.push(merged);
  }
  return polygons;
}

export function polygonArea(points: readonly Point[]): number {
  let sum = 0;
  for (let i = 0; i < points.length; i += 1) {
    const [x1, y1] = points[i];
    const [x2, y2] = points[(i + 1) % points.length];
    sum += x1 * y2 - x2 * y1;
  }
  return sum / 2;
}

function contains(polygon: readonly Point[], [x, y]: Point): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const [xi, yi] = polygon[i];
    const [xj, yj] = polygon[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

export interface Outline {
  contour: Point[];
  holes: Point[][];
}

/**
 * Each polygon is a hole of the smallest larger polygon holding its first point, else an outline.
 * A polygon inside a hole is an outline again (an island), so nesting alternates.
 */
export function classifyPolygons(polygons: readonly Point[][]): Outline[] {
  const sorted = [...polygons].sort((a, b) => Math.abs(polygonArea(b)) - Math.abs(polygonArea(a)));
  const parent = new Map<number, number>();
  const depth: number[] = [];
  sorted.forEach((polygon, i) => {
    let best = -1;
    for (let j = 0; j < i; j += 1) {
      if (Math.abs(polygonArea(sorted[j])) > Math.abs(polygonArea(polygon)) && contains(sorted[j], polygon[0])) best = j;
    }
    depth[i] = best < 0 ? 0 : depth[best] + 1;
    if (best >= 0) parent.set(i, best);
  });
  const outlines = new Map<number, Outline>();
  sorted.forEach((polygon, i) => {
    if (depth[i] % 2 === 0) outlines.set(i, { contour: polygon, holes: [] });
  });
  sorted.forEach((polygon, i) => {
    if (depth[i] % 2 === 1) outlines.get(parent.get(i)!)?.holes.push(polygon);
  });
  return [...outlines.values()];
}

/** The median Z step between layers, 0.2 mm with fewer than two layer heights. */
export function medianLayerStep(layers: readonly GcodePreviewLayer[]): number {
  const steps: number[] = [];
  for (let i = 1; i < layers.length; i += 1) steps.push(layers[i].zMm - layers[i - 1].zMm);
  if (steps.length === 0) return 0.2;
  steps.sort((a, b) => a - b);
  return steps[Math.floor(steps.length / 2)];
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function bandHeight(layerStepMm: number, scale: number, step: number): number {
  return clamp(layerStepMm * scale * step * 1.68, 0.008, 0.18);
}

export function baseBoxWidth(scale: number): number {
  return clamp(0.7 * scale, 0.007, 0.026);
}

/** The current layer's drawn segments: 62 % walls, 24 % solid fill, sparse infill after, any printed one below 80. */
export function currentLayerSample(segments: readonly GcodePreviewSegment[], budget: number): GcodePreviewSegment[] {
  const printed = segments.filter(isPrinted);
  const picked = [
    ...sampleEvenly(printed.filter(isWall), Math.floor(budget * 0.62)),
    ...sampleEvenly(
      printed.filter((s) => solidFill.has(s.lineType) && !isWall(s)),
      Math.floor(budget * 0.24),
    ),
  ];
  picked.push(...sampleEvenly(printed.filter((s) => s.lineType === "infill"), budget - picked.length));
  if (picked.length < 80) {
    const taken = new Set(picked);
    picked.push(...sampleEvenly(printed.filter((s) => !taken.has(s)), Math.min(budget, 80) - picked.length));
  }
  return picked;
}

/** Growing position and index lists of one drawable part. */
class MeshBuilder {
  positions: number[] = [];
  indices: number[] = [];

  vertex(p: readonly number[]): number {
    this.positions.push(p[0], p[1], p[2]);
    return this.positions.length / 3 - 1;
  }

  triangle(a: number, b: number, c: number): void {
    this.indices.push(a, b, c);
  }

  buffers(): { positions: Float32Array; indices: Uint32Array } {
    return { positions: Float32Array.from(this.positions), indices: Uint32Array.from(this.indices) };
  }
}

/** A box along a segment, `width` wide, from `bottom` to `top` (scene units). */
function addBox(mesh: MeshBuilder, frame: SceneFrame, s: GcodePreviewSegment, width: number, bottom: number, top: number): void {
  const a = toScene(frame, s.x1, s.y1, 0);
  const b = toScene(frame, s.x2, s.y2, 0);
  const dx = b[0] - a[0];
  const dz = b[2] - a[2];
  const length = Math.hypot(dx, dz);
  if (length === 0) return;
  const nx = (-dz / length) * (width / 2);
  const nz = (dx / length) * (width / 2);
  const corners = [
    [a[0] + nx, a[2] + nz],
    [b[0] + nx, b[2] + nz],
    [b[0] - nx, b[2] - nz],
    [a[0] - nx, a[2] - nz],
  ];
  const low = corners.map(([x, z]) => mesh.vertex([x, bottom, z]));
  const high = corners.map(([x, z]) => mesh.vertex([x, top, z]));
  const quad = (p: number, q: number, r: number, t: number) => {
    mesh.triangle(p, q, r);
    mesh.triangle(p, r, t);
  };
  quad(high[0], high[1], high[2], high[3]);
  quad(low[3], low[2], low[1], low[0]);
  for (let i = 0; i < 4; i += 1) {
    const j = (i + 1) % 4;
    quad(low[i], low[j], high[j], high[i]);
  }
}

/** An outline with its holes, triangulated and extruded from `bottom` to `top`. */
function addExtruded(mesh: MeshBuilder, frame: SceneFrame, outline: Outline, bottom: number, top: number): void {
  const ring = (points: Point[], clockwise: boolean) => {
    const vectors = points.map(([x, y]) => new Vector2(x, y));
    return ShapeUtils.isClockWise(vectors) === clockwise ? vectors : vectors.reverse();
  };
  const contour = ring(outline.contour, false);
  const holes = outline.holes.map((h) => ring(h, true));
  const faces = ShapeUtils.triangulateShape(contour, holes);
  const all = [contour, ...holes].flat();
  const scene = all.map((v) => toScene(frame, v.x, v.y, 0));
  const lows = scene.map((p) => mesh.vertex([p[0], bottom, p[2]]));
  const highs = scene.map((p) => mesh.vertex([p[0], top, p[2]]));
  for (const [a, b, c] of faces) {
    mesh.triangle(highs[a], highs[b], highs[c]);
    mesh.triangle(lows[c], lows[b], lows[a]);
  }
  let offset = 0;
  for (const points of [contour, ...holes]) {
    for (let i = 0; i < points.length; i += 1) {
      const p = offset + i;
      const q = offset + ((i + 1) % points.length);
      mesh.triangle(lows[p], lows[q], highs[q]);
      mesh.triangle(lows[p], highs[q], highs[p]);
    }
    offset += points.length;
  }
}

export interface PrintedSolid {
  solid: { positions: Float32Array; indices: Uint32Array };
  current: { positions: Float32Array; indices: Uint32Array };
  /** Layer numbers (1 … n in Z order) that were built. */
  layers: number[];
  step: number;
  bandHeight: number;
  boxWidth: number;
}

export function buildPrintedSolid(
  preview: { layers: readonly GcodePreviewLayer[]; bounds?: { minX: number; minY: number; maxX: number; maxY: number } },
  currentLayer: number,
  scope: SolidScope,
  printer: Pick<MachineGeometry, "buildVolumeXMm" | "buildVolumeYMm" | "originMode" | "positiveYDirection">,
): PrintedSolid {
  const layers = preview.layers;
  const frame = sceneFrame(printer, preview.bounds);
  const current = clamp(Math.round(currentLayer), 1, Math.max(1, layers.length));
  const { step, numbers } = layers.length > 0 ? chooseLayers(layers, current, scope) : { step: 1, numbers: [] };
  const band = bandHeight(medianLayerStep(layers), frame.scale, step);
  const width = baseBoxWidth(frame.scale);
  const solid = new MeshBuilder();
  for (const n of numbers) {
    const layer = layers[n - 1];
    const top = layer.zMm * frame.scale;
    const bottom = top - band;
    const printed = layer.segments.filter(isPrinted);
    const outer = printed.filter((s) => s.lineType === "outer_wall");
    const wallSegments = printed.filter(isWall);
    const outlines = classifyPolygons(chainPolygons(outer.length > 0 ? outer : wallSegments));
    if (outlines.length > 0) {
      for (const outline of outlines) addExtruded(solid, frame, outline, bottom, top);
    } else {
      const boxes = wallSegments.length > 0 ? wallSegments : sampleEvenly(printed, nearLayerCap);
      for (const s of boxes) addBox(solid, frame, s, width * 1.48, bottom, top);
    }
  }
  const currentMesh = new MeshBuilder();
  if (layers.length > 0) {
    const perLayer = Math.max(220, Math.floor(solidSegmentBudget / Math.max(1, numbers.length)));
    const layer = layers[current - 1];
    const top = layer.zMm * frame.scale + band * 0.05;
    for (const s of currentLayerSample(layer.segments, Math.max(4 * perLayer, 1200))) addBox(currentMesh, frame, s, width * 1.65, top - band, top);
  }
  return { solid: solid.buffers(), current: currentMesh.buffers(), layers: numbers, step, bandHeight: band, boxWidth: width };
}
