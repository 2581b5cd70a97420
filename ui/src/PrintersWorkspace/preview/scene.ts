// Printer millimetres to scene units: the bed placed by its origin and Y direction, scaled so the
// longer side of bed and preview together spans one fixed scene size; Y up in the scene. Pure.
import type { MachineGeometry } from "../machines";

/** The longer side of the fitted area, in scene units. */
export const sceneSize = 10;

export interface SceneFrame {
  centerX: number;
  centerY: number;
  /** Scene units per millimetre. */
  scale: number;
  /** +1 when printer Y+ points to the front (towards the viewer), -1 when to the back. */
  ySign: 1 | -1;
  bed: { minX: number; minY: number; maxX: number; maxY: number };
}

export interface PlaneBounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** The bed's rectangle in printer coordinates: 0 … X from a front-left origin, −X/2 … X/2 from the centre. */
export function bedArea(geometry: Pick<MachineGeometry, "buildVolumeXMm" | "buildVolumeYMm" | "originMode">): PlaneBounds {
  const x = geometry.buildVolumeXMm;
  const y = geometry.buildVolumeYMm;
  return geometry.originMode === "center" ? { minX: -x / 2, minY: -y / 2, maxX: x / 2, maxY: y / 2 } : { minX: 0, minY: 0, maxX: x, maxY: y };
}

export function sceneFrame(geometry: Pick<MachineGeometry, "buildVolumeXMm" | "buildVolumeYMm" | "originMode" | "positiveYDirection">, bounds?: PlaneBounds | null): SceneFrame {
  const bed = bedArea(geometry);
  const area = { ...bed };
  if (bounds && [bounds.minX, bounds.minY, bounds.maxX, bounds.maxY].every(Number.isFinite) && bounds.maxX >= bounds.minX && bounds.maxY >= bounds.minY) {
    area.minX = Math.min(area.minX, bounds.minX);
    area.minY = Math.min(area.minY, bounds.minY);
    area.maxX = Math.max(area.maxX, bounds.maxX);
    area.maxY = Math.max(area.maxY, bounds.maxY);
  }
  const longer = Math.max(area.maxX - area.minX, area.maxY - area.minY);
  return {
    centerX: (area.minX + area.maxX) / 2,
    centerY: (area.minY + area.maxY) / 2,
    scale: longer > 0 ? sceneSize / longer : 1,
    ySign: geometry.positiveYDirection === "front" ? 1 : -1,
    bed,
  };
}

/** A printer point (mm) in the scene: x to the right, z up (scene y), y towards the back or front. */
export function toScene(frame: SceneFrame, x: number, y: number, z: number): [number, number, number] {
  return [(x - frame.centerX) * frame.scale, z * frame.scale, (y - frame.centerY) * frame.scale * frame.ySign];
}
