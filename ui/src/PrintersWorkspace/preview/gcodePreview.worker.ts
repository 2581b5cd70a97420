// The G-code preview worker: reads a local file's bytes off the interface thread and replies with
// progress, then the parse result (or the error), each reply carrying the request's id.
import { parseGcode, type GcodeParseResult } from "./gcode";
import { previewTexts } from "./strings";

export interface GcodeWorkerRequest {
  requestId: number;
  fileName: string;
  bytes: ArrayBuffer;
  maxRenderedSegments: number;
  maxRenderedSegmentsPerLayer: number;
}

export type GcodeWorkerReply =
  | { requestId: number; status: "progress"; message: string }
  | { requestId: number; status: "success"; preview: GcodeParseResult }
  | { requestId: number; status: "error"; message: string };

const scope = self as unknown as { postMessage(reply: GcodeWorkerReply): void; onmessage: ((event: MessageEvent<GcodeWorkerRequest>) => void) | null };

scope.onmessage = (event) => {
  const { requestId, fileName, bytes, maxRenderedSegments, maxRenderedSegmentsPerLayer } = event.data;
  const progress = (message: string) => scope.postMessage({ requestId, status: "progress", message });
  try {
    progress(previewTexts.reading(fileName));
    progress(previewTexts.parsingOffThread);
    const preview = parseGcode(new Uint8Array(bytes), { maxRenderedSegments, maxRenderedSegmentsPerLayer }, progress);
    progress(previewTexts.preparing);
    scope.postMessage({ requestId, status: "success", preview });
  } catch (error) {
    scope.postMessage({ requestId, status: "error", message: error instanceof Error ? error.message : String(error) });
  }
};
