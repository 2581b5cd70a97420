// The stored scene as tables: what is kept of elements, files and view settings, what reads back,
// and what a card counts.
import { describe, expect, it } from "vitest";
import { countScene, pruneScene, readScene, sceneCountText, type SceneElement } from "./scene";

const el = (id: string, type: string, extra: Partial<SceneElement> = {}): SceneElement => ({ id, type, ...extra });

describe("pruneScene", () => {
  it("keeps live elements, the files they use and the four view settings, and marks the scene as ours", () => {
    const elements = [el("r1", "rectangle"), el("gone", "rectangle", { isDeleted: true }), el("img", "image", { fileId: "f-used" }), el("old", "image", { fileId: "f-deleted", isDeleted: true })];
    const files = { "f-used": { id: "f-used" }, "f-deleted": { id: "f-deleted" }, "f-never": { id: "f-never" } };
    const appState = { viewBackgroundColor: "#fff", gridSize: 20, gridStep: 5, gridModeEnabled: false, zoom: { value: 2 }, scrollX: 10, theme: "dark", collaborators: new Map() };
    const scene = pruneScene(elements, appState, files);
    expect(scene.type).toBe("excalidraw");
    expect(scene.version).toBe(2);
    expect(scene.source).toBe("https://app.quelvar.example");
    expect(scene.elements.map((e) => e.id)).toEqual(["r1", "img"]);
    expect(Object.keys(scene.files)).toEqual(["f-used"]);
    expect(scene.appState).toEqual({ viewBackgroundColor: "#fff", gridSize: 20, gridStep: 5, gridModeEnabled: false });
  });

  it("leaves out view settings that are not there", () => {
    expect(pruneScene([], { gridSize: null, zoom: 1 }, {}).appState).toEqual({ gridSize: null });
    expect(pruneScene([], {}, {}).appState).toEqual({});
  });
});

describe("readScene", () => {
  it.each([
    ["not JSON", "{nope"],
    ["no element list", '{"type":"excalidraw"}'],
    ["a list, not a scene", "[]"],
    ["blank", ""],
  ])("gives nothing for %s", (_, source) => {
    expect(readScene(source)).toBeNull();
  });

  it("drops entries that are not elements and defaults the rest", () => {
    expect(readScene('{"elements":[1,{"id":"a","type":"text"},{"type":"x"}],"appState":[],"files":"x"}')).toEqual({ elements: [{ id: "a", type: "text" }], appState: {}, files: {} });
  });
});

describe("countScene", () => {
  it.each<[string, SceneElement[], { shapes: number; icons: number }, string]>([
    ["three rectangles and one icon", [el("a", "rectangle"), el("b", "rectangle"), el("c", "rectangle"), el("i", "image", { fileId: "f" })], { shapes: 3, icons: 1 }, "3 shapes · 1 icon"],
    ["a box with its bound text", [el("a", "rectangle"), el("t", "text", { containerId: "a" })], { shapes: 1, icons: 0 }, "1 shape"],
    ["a free text counts", [el("t", "text"), el("u", "text", { containerId: null })], { shapes: 2, icons: 0 }, "2 shapes"],
    ["deleted ones do not", [el("a", "ellipse", { isDeleted: true }), el("i", "image", { isDeleted: true }), el("b", "arrow")], { shapes: 1, icons: 0 }, "1 shape"],
    ["icons only", [el("i", "image"), el("j", "image")], { shapes: 0, icons: 2 }, "0 shapes · 2 icons"],
  ])("%s", (_, elements, counts, text) => {
    const source = JSON.stringify({ type: "excalidraw", elements });
    expect(countScene(source)).toEqual(counts);
    expect(sceneCountText(source)).toBe(text);
  });

  it("says nothing for a scene that does not read", () => {
    expect(sceneCountText("")).toBe("");
    expect(sceneCountText("{broken")).toBe("");
  });
});
