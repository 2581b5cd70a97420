// The model preview worker: parses a local STL or 3MF off the interface thread and replies with
// progress, then the meshes (their buffers moved, not copied), or the error.
import { parseModel, type MeshBuffers, type ModelFormat } from "./model";

export interface ModelWorkerRequest {
  requestId: number;
  format: ModelFormat;
  bytes: ArrayBuffer;
}

export type ModelWorkerReply =
  | { requestId: number; status: "progress"; message: string }
  | { requestId: number; status: "success"; meshes: MeshBuffers[]; meshCount: number }
  | { requestId: number; status: "error"; message: string };

const scope = self as unknown as {
  postMessage(reply: ModelWorkerReply, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<ModelWorkerRequest>) => void) | null;
};

scope.onmessage = (event) => {
  const { requestId, format, bytes } = event.data;
  try {
    const meshes = parseModel(format, bytes, (message) => scope.postMessage({ requestId, status: "progress", message }));
    const buffers = meshes.flatMap((m) => [m.positions.buffer, m.normals.buffer, m.indices.buffer]);
    scope.postMessage({ requestId, status: "success", meshes, meshCount: meshes.length }, [...new Set(buffers)]);
  } catch (error) {
    scope.postMessage({ requestId, status: "error", message: error instanceof Error ? error.message : String(error) });
  }
};
