// A local parse wrapped as a preview: its id, sizes, status and message, thinned or not.
import { describe, expect, it } from "vitest";
import { parseGcode } from "./gcode";
import { toLocalPreview } from "./local";

const file = (name: string, size: number) => ({ name, size, lastModified: 1_700_000_000_000 });

function layeredFile(layers: number, perLayer: number): Uint8Array {
  const parts: string[] = ["M83"];
  for (let layer = 1; layer <= layers; layer += 1) {
    parts.push(`G1 Z${(layer * 0.2).toFixed(1)}`);
    for (let i = 0; i < perLayer; i += 1) parts.push(i % 2 === 0 ? "G1 X10 E0.1" : "G1 X0 E0.1");
  }
  return new TextEncoder().encode(parts.join("\n"));
}

describe("toLocalPreview", () => {
  // 400,000 moves: the time limit is for a busy machine, nothing is timed.
  it("2,000 layers of 200 extrusions are thinned to 220,000 rendered paths", { timeout: 60_000 }, () => {
    const bytes = layeredFile(2000, 200);
    const { preview, message } = toLocalPreview(parseGcode(bytes), file("tower.gcode", bytes.length), "p1");
    expect(message).toBe("Loaded local preview: 2000 layers. Optimized canvas uses 220000 rendered paths from 400000 parsed paths.");
    expect([preview.status, preview.layerCount, preview.segmentCount, preview.printerId]).toEqual(["local-optimized", 2000, 400000n, "p1"]);
    expect(preview.layers.reduce((n, l) => n + l.segments.length, 0)).toBe(220_000);
  });

  it("a small file keeps every path; an empty one has no layers", () => {
    const bytes = layeredFile(3, 4);
    const small = toLocalPreview(parseGcode(bytes), file("cube.gcode", bytes.length), "p1");
    expect([small.message, small.preview.status]).toEqual(["Loaded local preview: 3 layers.", "local"]);
    expect(small.preview.id).toBe(`local:cube.gcode:${bytes.length}:1700000000000`);
    expect([small.preview.fileSizeBytes, small.preview.indexedBytes]).toEqual([BigInt(bytes.length), BigInt(bytes.length)]);
    const empty = toLocalPreview(parseGcode(new Uint8Array()), file("empty.gcode", 0), "p1");
    expect([empty.message, empty.preview.status]).toEqual(["Loaded local preview: 0 layers.", "local"]);
  });

  it("a travel-only file is not called thinned", () => {
    const bytes = new TextEncoder().encode("G0 X1\nG0 X2 Z0.2\n");
    expect(toLocalPreview(parseGcode(bytes), file("t.gcode", bytes.length), "p1").preview.status).toBe("local");
  });
});
