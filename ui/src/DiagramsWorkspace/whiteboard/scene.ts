// A whiteboard's stored scene: what of the editor's state is kept (live elements, the files they
// use, four view settings), reading it back, and what a card counts.
import { buildInputs } from "../../server/build";
import { countOf } from "../../shell/strings";

/** The parts of an editor element the stored scene and the counts look at. */
export interface SceneElement {
  id: string;
  type: string;
  isDeleted?: boolean;
  containerId?: string | null;
  fileId?: string | null;
  [key: string]: unknown;
}

export type SceneFiles = Record<string, unknown>;

export interface StoredScene {
  type: "excalidraw";
  version: 2;
  source: string;
  elements: SceneElement[];
  appState: Record<string, unknown>;
  files: SceneFiles;
}

/** The only view settings a stored scene keeps. */
export const keptAppState = ["viewBackgroundColor", "gridSize", "gridStep", "gridModeEnabled"] as const;

/** The scene as stored: live elements only, the files they use, the four view settings. */
export function pruneScene(elements: readonly SceneElement[], appState: Record<string, unknown>, files: SceneFiles): StoredScene {
  const live = elements.filter((element) => element.isDeleted !== true);
  const used = new Set(live.flatMap((element) => (typeof element.fileId === "string" ? [element.fileId] : [])));
  const keptFiles: SceneFiles = {};
  for (const id of Object.keys(files)) if (used.has(id)) keptFiles[id] = files[id];
  const keptState: Record<string, unknown> = {};
  for (const key of keptAppState) if (appState[key] !== undefined) keptState[key] = appState[key];
  return { type: "excalidraw", version: 2, source: buildInputs.webAppOrigin, elements: live, appState: keptState, files: keptFiles };
}

/** A stored scene read back; null when the text is not a scene (not JSON, no element list). */
export function readScene(source: string): { elements: SceneElement[]; appState: Record<string, unknown>; files: SceneFiles } | null {
  let value: unknown;
  try {
    value = JSON.parse(source);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || !Array.isArray((value as { elements?: unknown }).elements)) return null;
  const scene = value as { elements: unknown[]; appState?: unknown; files?: unknown };
  const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
  return {
    elements: scene.elements.filter((e): e is SceneElement => isRecord(e) && typeof e.id === "string" && typeof e.type === "string"),
    appState: isRecord(scene.appState) ? scene.appState : {},
    files: isRecord(scene.files) ? scene.files : {},
  };
}

/** Shapes (live elements but images and texts inside a container) and icons (live images). */
export function countScene(source: string): { shapes: number; icons: number } | null {
  const scene = readScene(source);
  if (scene === null) return null;
  const live = scene.elements.filter((element) => element.isDeleted !== true);
  const icons = live.filter((element) => element.type === "image").length;
  const shapes = live.filter((element) => element.type !== "image" && !(element.type === "text" && typeof element.containerId === "string" && element.containerId !== "")).length;
  return { shapes, icons };
}

/** "3 shapes · 1 icon", "1 shape"; nothing for a scene that does not read. */
export function sceneCountText(source: string): string {
  const counts = countScene(source);
  if (counts === null) return "";
  return countOf(counts.shapes, "shape", "shapes") + (counts.icons > 0 ? ` · ${countOf(counts.icons, "icon", "icons")}` : "");
}
