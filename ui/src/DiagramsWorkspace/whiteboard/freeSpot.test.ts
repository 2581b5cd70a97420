// Free spots for icons: the centre, the rings in their order, and a full board.
import { describe, expect, it } from "vitest";
import { freeSpot, ringPoints, type Box } from "./freeSpot";

// A 56 × 56 icon centred on the spot.
const icon = (spot: { x: number; y: number }): Box => ({ x: spot.x - 28, y: spot.y - 28, width: 56, height: 56 });
const centre = { x: 500, y: 300 };

describe("ringPoints", () => {
  it("walks ring 1 clockwise from the top-left corner, and ring k has 8k points", () => {
    expect(ringPoints(1)).toEqual([[-1, -1], [0, -1], [1, -1], [1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0]]);
    for (const k of [2, 5, 12]) {
      const points = ringPoints(k);
      expect(points).toHaveLength(8 * k);
      expect(new Set(points.map((p) => p.join()))).toHaveProperty("size", 8 * k);
      expect(points.every(([i, j]) => Math.max(Math.abs(i), Math.abs(j)) === k)).toBe(true);
    }
  });
});

describe("freeSpot", () => {
  it.each<[string, Box[], { x: number; y: number }]>([
    ["the centre free", [{ x: 0, y: 0, width: 10, height: 10 }], centre],
    ["the centre taken: the top-left of ring 1", [icon(centre)], { x: 404, y: 204 }],
    // Exactly 12 apart is touching the grown box: still free.
    ["a box 12 to the right of the icon", [{ x: 540, y: 272, width: 10, height: 10 }], centre],
    ["ring 1 full: the first of ring 2", [icon(centre), ...ringPoints(1).map(([i, j]) => icon({ x: 500 + 96 * i, y: 300 + 96 * j }))], { x: 308, y: 108 }],
    ["everything taken: the centre", [{ x: -10000, y: -10000, width: 20000, height: 20000 }], centre],
  ])("%s", (_, taken, expected) => {
    expect(freeSpot(centre, icon, taken)).toEqual(expected);
  });
});
