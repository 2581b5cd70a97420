// A local file's parse result as a preview, the same record the server's indexing gives, with the
// message the viewer shows. Pure.
import { create } from "@bufbuild/protobuf";
import { GcodePreviewSchema, type GcodePreview } from "../../gen/movrane/printers/v1/printers_pb.js";
import type { GcodeParseResult } from "./gcode";
import { previewTexts } from "./strings";

export interface LocalFile {
  name: string;
  size: number;
  lastModified: number;
}

export interface LocalPreview {
  preview: GcodePreview;
  message: string;
}

export function toLocalPreview(result: GcodeParseResult, file: LocalFile, printerId: string): LocalPreview {
  const thinned = result.keptCount < result.extrudingCount;
  const now = new Date().toISOString();
  const preview = create(GcodePreviewSchema, {
    id: `local:${file.name}:${file.size}:${file.lastModified}`,
    printerId,
    fileName: file.name,
    fileSizeBytes: BigInt(file.size),
    indexedBytes: BigInt(file.size),
    layerCount: result.layers.length,
    segmentCount: BigInt(result.segmentCount),
    totalExtrusionMm: result.totalExtrusionMm,
    bounds: result.bounds,
    status: thinned ? "local-optimized" : "local",
    layers: result.layers,
    createdAt: now,
    updatedAt: now,
  });
  const message = previewTexts.loadedLocal(result.layers.length) + (thinned ? previewTexts.optimized(result.keptCount, result.extrudingCount) : "");
  return { preview, message };
}
