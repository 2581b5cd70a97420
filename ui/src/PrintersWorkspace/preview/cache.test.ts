// The preview cache: file names relative to the G-code folder, matching that ignores case, the
// least recently used entry out after three, and dropping.
import { describe, expect, it } from "vitest";
import { PreviewCache, previewKey, relativeGcodePath } from "./cache";

describe("relativeGcodePath", () => {
  it.each([
    ["/home/pi/printer_data/gcodes/Parts/Cube.gcode", "Parts/Cube.gcode"],
    ["/x/gcodes/Sub/CUBE.gcode", "Sub/CUBE.gcode"],
    ["gcodes/cube.gcode", "gcodes/cube.gcode"],
    ["//cube.gcode", "cube.gcode"],
    ["/a/gcodes//b.gcode", "b.gcode"],
    ["cube.gcode", "cube.gcode"],
    ["", ""],
  ])("%j is %j", (path, relative) => expect(relativeGcodePath(path)).toBe(relative));
});

describe("PreviewCache", () => {
  const key = (printer: string) => previewKey("org", "ws", printer);

  it("serves an entry for its file or the file active when it was made, ignoring case and folders", () => {
    const cache = new PreviewCache<string>();
    cache.set(key("p1"), "preview", "sub/cube.gcode", "");
    expect(key("p1")).toBe("org::ws::p1");
    expect(cache.get(key("p1"), "/x/gcodes/Sub/CUBE.gcode")).toBe("preview");
    expect(cache.get(key("p1"), "/x/gcodes/other.gcode")).toBeUndefined();
    cache.set(key("p2"), "local", "my-part.gcode", "/home/pi/printer_data/gcodes/job.gcode");
    expect(cache.get(key("p2"), "job.gcode")).toBe("local");
    expect(cache.get(key("p2"), "")).toBeUndefined();
  });

  it("keeps three, dropping the least recently used; a second preview replaces the first", () => {
    const cache = new PreviewCache<string>();
    for (const p of ["p1", "p2", "p3"]) cache.set(key(p), p, "a.gcode", "a.gcode");
    expect(cache.get(key("p1"), "a.gcode")).toBe("p1");
    cache.set(key("p4"), "p4", "a.gcode", "a.gcode");
    expect(["p1", "p2", "p3", "p4"].map((p) => cache.has(key(p)))).toEqual([true, false, true, true]);
    cache.set(key("p1"), "p1 again", "b.gcode", "b.gcode");
    expect(cache.get(key("p1"), "b.gcode")).toBe("p1 again");
    expect(cache.get(key("p1"), "a.gcode")).toBeUndefined();
    cache.drop(key("p3"));
    expect(cache.has(key("p3"))).toBe(false);
  });
});
