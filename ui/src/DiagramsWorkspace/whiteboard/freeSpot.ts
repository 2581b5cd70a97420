// Where an added icon goes: the view centre, else the first free point of rings around it.
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const step = 96;
const rings = 12;
const clearance = 12;

/** Ring k's points: (i, j) with max(|i|, |j|) = k, clockwise from the top-left corner. */
export function ringPoints(k: number): Array<[number, number]> {
  if (k === 0) return [[0, 0]];
  const points: Array<[number, number]> = [];
  for (let i = -k; i < k; i += 1) points.push([i, -k]); // top edge, left to right
  for (let j = -k; j < k; j += 1) points.push([k, j]); // right edge, downwards
  for (let i = k; i > -k; i -= 1) points.push([i, k]); // bottom edge, right to left
  for (let j = k; j > -k; j -= 1) points.push([-k, j]); // left edge, upwards
  return points;
}

const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/**
 * The top-left corner for a box of `size` (its offset from the spot given by `at`) whose spot is
 * the view centre or the first point of rings 1 to 12 where the box, grown by 12, overlaps no
 * taken box; the view centre when none is free.
 */
export function freeSpot(centre: { x: number; y: number }, box: (spot: { x: number; y: number }) => Box, taken: readonly Box[]): { x: number; y: number } {
  for (let k = 0; k <= rings; k += 1) {
    for (const [i, j] of ringPoints(k)) {
      const spot = { x: centre.x + step * i, y: centre.y + step * j };
      const b = box(spot);
      const grown = { x: b.x - clearance, y: b.y - clearance, width: b.width + 2 * clearance, height: b.height + 2 * clearance };
      if (!taken.some((t) => overlaps(grown, t))) return spot;
    }
  }
  return { ...centre };
}
