// What the viewer holds for each printer in this page: the cached G-code preview (server or local),
// a loaded model's meshes, and which previews the AI Design Lab may use as sources.
import { create } from "zustand";
import type { GcodePreview } from "../../gen/movrane/printers/v1/printers_pb.js";
import type { LabSource } from "../designLab";
import { PreviewCache } from "./cache";
import type { MeshBuffers } from "./model";

export interface CachedPreview {
  preview: GcodePreview;
  /** "current_print" from the server, "gcode_preview" from a local file. */
  source: Extract<LabSource, "current_print" | "gcode_preview">;
}

export const previewCache = new PreviewCache<CachedPreview>();

/** Printer and file pairs indexed once for the page's life ("key|file"), whatever came of it. */
export const indexAttempts = new Set<string>();

interface PreviewStore {
  /** Counts cache changes, so views read the cache again. */
  revision: number;
  models: Record<string, MeshBuffers[]>;
  touch(): void;
  setModel(key: string, meshes: MeshBuffers[] | null): void;
}

export const usePreviewStore = create<PreviewStore>((set) => ({
  revision: 0,
  models: {},
  touch: () => set((s) => ({ revision: s.revision + 1 })),
  setModel: (key, meshes) =>
    set((s) => {
      const models = { ...s.models };
      if (meshes) models[key] = meshes;
      else delete models[key];
      return { models, revision: s.revision + 1 };
    }),
}));

export function putPreview(key: string, entry: CachedPreview, activeFile: string): void {
  previewCache.set(key, entry, entry.preview.fileName, activeFile);
  usePreviewStore.getState().touch();
}

export function dropPreview(key: string): void {
  previewCache.drop(key);
  usePreviewStore.getState().touch();
}

/** The Lab's sources from previews: a local G-code preview and a loaded model. */
export function usePreviewSources(key: string | null): LabSource[] {
  usePreviewStore((s) => s.revision);
  const hasModel = usePreviewStore((s) => (key ? (s.models[key]?.length ?? 0) > 0 : false));
  if (key === null) return [];
  const sources: LabSource[] = [];
  if (previewCache.peek(key)?.source === "gcode_preview") sources.push("gcode_preview");
  if (hasModel) sources.push("loaded_model");
  return sources;
}

/** For tests: an empty page. */
export function resetPreviews(): void {
  for (const key of previewCache.keys()) previewCache.drop(key);
  indexAttempts.clear();
  usePreviewStore.setState({ revision: 0, models: {} });
}
