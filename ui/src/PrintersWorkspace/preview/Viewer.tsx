// The G-code Viewer section: the selected printer's preview with its view mode, solid scope,
// source, layer slider (following the print until the user moves it), a local file and re-indexing.
import { useMemo, useState } from "react";
import type { Printer } from "../../gen/movrane/printers/v1/printers_pb.js";
import { machineGeometry } from "../machines";
import { runtimeOf } from "../runtime";
import type { PrinterScope } from "../scope";
import { texts } from "../strings";
import { previewKey } from "./cache";
import { acceptedFiles, activeFileOf, openLocalFile, reindex, useServerPreview } from "./flow";
import { SceneView, type ViewMode } from "./SceneView";
import type { SolidScope } from "./solid";
import { previewCache, usePreviewStore } from "./store";
import { previewTexts } from "./strings";

type Source = "current_print" | "gcode_preview" | "loaded_model";
const modes: ViewMode[] = ["path", "model", "ghost", "solid"];
const scopes: SolidScope[] = ["printed", "all"];
const sources: Source[] = ["current_print", "gcode_preview", "loaded_model"];

export function Viewer({ scope, printer }: { scope: PrinterScope | null; printer: Printer }) {
  useServerPreview(scope, printer);
  usePreviewStore((s) => s.revision);
  const key = scope ? previewKey(scope.organizationId, scope.workspaceId, printer.id) : null;
  const meshes = usePreviewStore((s) => (key ? (s.models[key] ?? null) : null));
  const [mode, setMode] = useState<ViewMode>("ghost");
  const [solidScope, setSolidScope] = useState<SolidScope>("printed");
  const [source, setSource] = useState<Source>("current_print");
  const [moved, setMoved] = useState<{ previewId: string; layer: number } | null>(null);
  const activeFile = activeFileOf(printer);
  const entry = key ? previewCache.get(key, activeFile) : undefined;
  const preview = entry?.preview ?? null;
  const count = preview?.layers.length ?? 0;
  const runtime = runtimeOf(printer);
  // The slider follows the current print until the user moves it (for this preview).
  const following = entry?.source === "current_print" && runtime.currentLayer > 0 ? Math.min(runtime.currentLayer, count) : count;
  const layer = moved && moved.previewId === preview?.id ? moved.layer : Math.max(1, following);
  const shownMode: ViewMode = source === "loaded_model" ? "model" : mode;
  const g = machineGeometry(printer);
  // One object while the printer's measures stay, so live updates do not redraw the scene.
  const geometry = useMemo(() => g, [g.machineKind, g.buildVolumeXMm, g.buildVolumeYMm, g.buildVolumeZMm, g.bedShape, g.originMode, g.positiveYDirection]);

  return (
    <section className="printers-viewer" aria-label={texts.sections.viewer} data-printer={printer.id}>
      <div className="printers-viewer-bar">
        <label className="printers-field">
          <span>{previewTexts.viewMode}</span>
          <select value={shownMode} onChange={(e) => setMode(e.target.value as ViewMode)}>
            {modes.map((m) => (
              <option key={m} value={m}>
                {previewTexts.modes[m]}
              </option>
            ))}
          </select>
        </label>
        <div className="printers-tools" role="group" aria-label={previewTexts.scope}>
          {scopes.map((s) => (
            <button key={s} type="button" title={previewTexts.scopeTitles[s]} aria-pressed={solidScope === s} onClick={() => setSolidScope(s)}>
              {previewTexts.scopes[s]}
            </button>
          ))}
        </div>
        <label className="printers-field">
          <span>{previewTexts.source}</span>
          <select value={source} onChange={(e) => setSource(e.target.value as Source)}>
            {sources.map((s) => (
              <option key={s} value={s}>
                {texts.lab.sources[s]}
              </option>
            ))}
          </select>
        </label>
        <label className="printers-file">
          <span>{previewTexts.openFile}</span>
          <input
            type="file"
            accept={acceptedFiles}
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) {
                void openLocalFile(file, scope, printer).then((loaded) => {
                  if (loaded) setSource(loaded === "model" ? "loaded_model" : "gcode_preview");
                });
              }
            }}
          />
        </label>
        <button type="button" onClick={() => scope && void reindex(scope, printer)}>
          {previewTexts.reindex}
        </button>
      </div>
      <p className="printers-muted">{activeFile !== "" ? `${texts.viewer.activeFile}: ${activeFile}` : texts.viewer.noActiveFile}</p>
      {count > 0 && shownMode !== "model" && (
        <label className="printers-field printers-field-wide printers-layer">
          <span>{`${previewTexts.layer} ${previewTexts.layerOf(layer, count)}`}</span>
          <input type="range" min={1} max={count} value={layer} onChange={(e) => setMoved({ previewId: preview!.id, layer: Number(e.target.value) })} />
        </label>
      )}
      {shownMode === "model" && !meshes && <p className="printers-muted">{previewTexts.noModel}</p>}
      {shownMode === "model" && meshes && (
        <p className="printers-muted" data-model-info>
          {previewTexts.modelInfo(
            meshes.length,
            meshes.reduce((n, m) => n + m.renderedTriangles, 0),
            meshes.reduce((n, m) => n + m.sourceTriangles, 0),
          )}
        </p>
      )}
      {shownMode !== "model" && !preview && <p className="printers-muted">{previewTexts.noPreview}</p>}
      <SceneView preview={preview} meshes={meshes} mode={shownMode} scope={solidScope} layer={layer} geometry={geometry} />
    </section>
  );
}
