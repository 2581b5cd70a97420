// Where a printer's preview comes from: the server's preview of its active file (indexed once per
// printer and file when the server has none), or a file the user opens, parsed in a worker.
import { useEffect } from "react";
import type { Printer } from "../../gen/movrane/printers/v1/printers_pb.js";
import { userTextOf } from "../../server";
import { showMessage } from "../messages";
import { printersClient } from "../queries";
import { runtimeOf } from "../runtime";
import type { PrinterScope } from "../scope";
import { texts } from "../strings";
import { previewKey, relativeGcodePath } from "./cache";
import type { GcodeWorkerReply, GcodeWorkerRequest } from "./gcodePreview.worker";
import { defaultGcodeLimits, type GcodeParseResult } from "./gcode";
import { toLocalPreview } from "./local";
import type { ModelFormat, MeshBuffers } from "./model";
import type { ModelWorkerReply, ModelWorkerRequest } from "./modelPreview.worker";
import { indexAttempts, previewCache, putPreview, dropPreview, usePreviewStore } from "./store";
import { previewTexts } from "./strings";
import { PreviewSuperseded, PreviewWorkerClient } from "./workerClient";

export const indexMaxBytes = 536_870_912n;
export const indexMaxSegments = 15_000_000n;
export const gcodeTimeoutMs = 180_000;
export const modelTimeoutMs = 60_000;

/** The file the printer is printing: its path, else its name. */
export function activeFileOf(printer: Printer): string {
  const runtime = runtimeOf(printer);
  return runtime.filePath !== "" ? runtime.filePath : runtime.fileName;
}

async function index(scope: PrinterScope, printer: Printer, key: string, activeFile: string): Promise<void> {
  const fileName = relativeGcodePath(activeFile);
  try {
    const { preview } = await printersClient().indexGcodePreview({ ...scope, printerId: printer.id, fileName, maxBytes: indexMaxBytes, maxSegments: indexMaxSegments });
    if (!preview) return;
    putPreview(key, { preview, source: "current_print" }, activeFile);
    showMessage(previewTexts.indexed(preview.layerCount, fileName), "success");
  } catch (error) {
    showMessage(userTextOf(error, texts.serverFallback), "error");
  }
}

/** Fetches the selected printer's server preview when nothing serves its active file yet. */
export function useServerPreview(scope: PrinterScope | null, printer: Printer | null): void {
  const organizationId = scope?.organizationId ?? "";
  const workspaceId = scope?.workspaceId ?? "";
  const printerId = printer?.id ?? "";
  const activeFile = printer ? activeFileOf(printer) : "";
  useEffect(() => {
    const target = scope;
    const selected = printer;
    if (target === null || selected === null || relativeGcodePath(activeFile) === "") return;
    const key = previewKey(organizationId, workspaceId, printerId);
    if (previewCache.get(key, activeFile)) return;
    const fileName = relativeGcodePath(activeFile);
    let cancelled = false;
    void (async () => {
      let served;
      try {
        served = (await printersClient().getGcodePreview({ ...target, printerId, fileName, layerStart: 0, layerEnd: 0, maxSegmentsPerLayer: 0 })).preview;
      } catch {
        served = undefined;
      }
      if (cancelled) return;
      if (served) {
        putPreview(key, { preview: served, source: "current_print" }, activeFile);
        return;
      }
      // A local preview opened meanwhile serves instead.
      if (previewCache.get(key, activeFile)) return;
      const attempt = `${key}|${fileName.toLowerCase()}`;
      if (indexAttempts.has(attempt)) return;
      indexAttempts.add(attempt);
      await index(target, selected, key, activeFile);
    })();
    return () => {
      cancelled = true;
    };
    // The scope and printer objects change with every live message; their ids and file do not.
  }, [organizationId, workspaceId, printerId, activeFile]);
}

/** Drops the printer's preview and indexes its active file again. */
export async function reindex(scope: PrinterScope, printer: Printer): Promise<void> {
  const activeFile = activeFileOf(printer);
  if (relativeGcodePath(activeFile) === "") {
    showMessage(previewTexts.noActiveFile, "error");
    return;
  }
  const key = previewKey(scope.organizationId, scope.workspaceId, printer.id);
  dropPreview(key);
  await index(scope, printer, key, activeFile);
}

export const gcodeExtensions = [".gcode", ".gco", ".gc", ".nc", ".txt"];
export const modelExtensions = [".3mf", ".stl"];
export const acceptedFiles = [...gcodeExtensions, ...modelExtensions].join(",");

export type FileKind = { kind: "gcode" } | { kind: "model"; format: ModelFormat } | null;

export function fileKind(name: string): FileKind {
  const lower = name.toLowerCase();
  if (gcodeExtensions.some((e) => lower.endsWith(e))) return { kind: "gcode" };
  if (lower.endsWith(".3mf")) return { kind: "model", format: "3mf" };
  if (lower.endsWith(".stl")) return { kind: "model", format: "stl" };
  return null;
}

type GcodeSuccess = Extract<GcodeWorkerReply, { status: "success" }>;
type ModelSuccess = Extract<ModelWorkerReply, { status: "success" }>;

let gcodeClient: PreviewWorkerClient<Omit<GcodeWorkerRequest, "requestId">, GcodeSuccess> | null = null;
let modelClient: PreviewWorkerClient<Omit<ModelWorkerRequest, "requestId">, ModelSuccess> | null = null;

const workerTexts = { noWorkers: previewTexts.noWorkers };

function gcodeWorkers() {
  gcodeClient ??= new PreviewWorkerClient(() => new Worker(new URL("./gcodePreview.worker.ts", import.meta.url), { type: "module" }), gcodeTimeoutMs, {
    ...workerTexts,
    timedOut: previewTexts.gcodeTimedOut,
    stopped: previewTexts.gcodeWorkerStopped,
  });
  return gcodeClient;
}

function modelWorkers() {
  modelClient ??= new PreviewWorkerClient(() => new Worker(new URL("./modelPreview.worker.ts", import.meta.url), { type: "module" }), modelTimeoutMs, {
    ...workerTexts,
    timedOut: previewTexts.modelTimedOut("STL"),
    stopped: previewTexts.modelWorkerStopped,
  });
  return modelClient;
}

/**
 * Opens a file the user chose for the selected printer; every outcome ends in a status line.
 * Resolves with what was loaded ("gcode" or "model"), or null.
 */
export async function openLocalFile(file: File, scope: PrinterScope | null, printer: Printer | null): Promise<"gcode" | "model" | null> {
  const kind = fileKind(file.name);
  if (kind === null) {
    showMessage(previewTexts.wrongFile, "error");
    return null;
  }
  if (printer === null || scope === null) {
    showMessage(kind.kind === "gcode" ? previewTexts.gcodeNeedsPrinter : previewTexts.modelNeedsPrinter, "error");
    return null;
  }
  const key = previewKey(scope.organizationId, scope.workspaceId, printer.id);
  const progress = (message: string) => showMessage(message);
  try {
    const bytes = await file.arrayBuffer();
    if (kind.kind === "gcode") {
      const reply = await gcodeWorkers().run({ fileName: file.name, bytes, ...defaultGcodeLimits }, [bytes], progress);
      const local = toLocalPreview(reply.preview as GcodeParseResult, file, printer.id);
      putPreview(key, { preview: local.preview, source: "gcode_preview" }, activeFileOf(printer));
      showMessage(local.message, "success");
      return "gcode";
    }
    const reply = await modelWorkers().run({ format: kind.format, bytes }, [bytes], progress, previewTexts.modelTimedOut(kind.format.toUpperCase()));
    usePreviewStore.getState().setModel(key, reply.meshes as MeshBuffers[]);
    return "model";
  } catch (error) {
    if (!(error instanceof PreviewSuperseded)) showMessage(error instanceof Error ? error.message : String(error), "error");
    return null;
  }
}

/** For tests: workers made anew. */
export function resetPreviewWorkers(): void {
  gcodeClient?.dispose();
  modelClient?.dispose();
  gcodeClient = null;
  modelClient = null;
}
