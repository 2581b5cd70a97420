// Geometry the drawing formats share: boxes of nodes, the point on a node's border that faces
// another node, and the frame around a group's members.
import type { MapNode } from "../model";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export const centreOf = (box: Box): Point => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

/**
 * Where the line from the box's centre towards `towards` leaves the box (or the ellipse inside it).
 * A point at the centre itself gives the centre.
 */
export function borderPoint(box: Box, towards: Point, ellipse = false): Point {
  const c = centreOf(box);
  const dx = towards.x - c.x;
  const dy = towards.y - c.y;
  if (dx === 0 && dy === 0) return c;
  const a = box.width / 2;
  const b = box.height / 2;
  const scale = ellipse
    ? 1 / Math.sqrt((dx * dx) / (a * a) + (dy * dy) / (b * b))
    : Math.min(dx === 0 ? Infinity : a / Math.abs(dx), dy === 0 ? Infinity : b / Math.abs(dy));
  return { x: c.x + dx * scale, y: c.y + dy * scale };
}

/** The bounds of some nodes. */
export function boundsOf(nodes: readonly Box[]): Box {
  const left = Math.min(...nodes.map((n) => n.x));
  const top = Math.min(...nodes.map((n) => n.y));
  const right = Math.max(...nodes.map((n) => n.x + n.width));
  const bottom = Math.max(...nodes.map((n) => n.y + n.height));
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** A frame around the members with the given room on each side. */
export function frameAround(nodes: readonly MapNode[], room: { left: number; top: number; right: number; bottom: number }): Box {
  const bounds = boundsOf(nodes);
  return {
    x: bounds.x - room.left,
    y: bounds.y - room.top,
    width: bounds.width + room.left + room.right,
    height: bounds.height + room.top + room.bottom,
  };
}
