// The open diagram: name and description, where it lives, its actions, the one notice, and its
// content: the source beside its preview for text kinds, the canvas for service maps, the
// whiteboard editor for whiteboards.
import { useState } from "react";
import { ask } from "../shell/ask";
import { copiedText, diagramOfKind, duplicateOf, type Diagram, type RemoteRef } from "./diagram";
import { HistoryDialog } from "./HistoryDialog";
import { isTextKind, kindInfo, type DiagramKindInfo } from "./kinds";
import { inform, NoticeBar } from "./Notice";
import { MapCanvas } from "./canvas/MapCanvas";
import { ExportDialog } from "./ExportDialog";
import { Whiteboard } from "./whiteboard/Whiteboard";
import { exportMap } from "./serviceMap";
import { MermaidPreview, PlantUmlPreview, SourcePreview } from "./previews";
import { addDiagrams, openDiagram, setNotice, useDiagramsStore } from "./store";
import { editorTexts, exportTexts, homeTexts, whiteboardTexts } from "./strings";
import { deleteDiagram, editDiagram, isOnServer, reloadDiagram, saveNow, type Place } from "./sync";
import { emptyMap } from "./diagram";

type TextView = "source" | "split" | "preview";
const textViews: readonly TextView[] = ["source", "split", "preview"];

function previewNote(info: DiagramKindInfo): string {
  return info.render === "mermaid" ? editorTexts.mermaidNote : editorTexts.sourceOnly;
}

function Preview({ info, source }: { info: DiagramKindInfo; source: string }) {
  if (info.render === "mermaid") return <MermaidPreview source={source} />;
  if (info.render === "plantuml") return <PlantUmlPreview />;
  return <SourcePreview source={source} />;
}

function SourceEditor({ diagram }: { diagram: Diagram }) {
  return (
    <textarea
      className="diagram-source"
      aria-label={editorTexts.sourceLabel}
      spellCheck={false}
      value={diagram.source}
      onChange={(event) => editDiagram(diagram.id, { source: event.target.value })}
    />
  );
}

function TextEditor({ diagram, info }: { diagram: Diagram; info: DiagramKindInfo }) {
  const [view, setView] = useState<TextView>("split");
  return (
    <div className="diagram-text" data-view={view}>
      <div className="diagram-text-bar">
        <div className="diagram-views" role="group" aria-label={editorTexts.viewsLabel}>
          {textViews.map((id) => (
            <button key={id} type="button" aria-pressed={view === id} onClick={() => setView(id)}>
              {editorTexts.views[id]}
            </button>
          ))}
        </div>
        <span className="diagram-preview-note">{previewNote(info)}</span>
      </div>
      <div className="diagram-panes">
        {view !== "preview" && <SourceEditor diagram={diagram} />}
        {view !== "source" && (
          <section className="diagram-preview" aria-label={editorTexts.previewLabel}>
            <Preview info={info} source={diagram.source} />
          </section>
        )}
      </div>
    </div>
  );
}

function Location({ diagram, place }: { diagram: Diagram; place: Place }) {
  const saving = useDiagramsStore((s) => s.saving[diagram.id] === true);
  let content;
  if (saving) content = editorTexts.saving;
  else if (diagram.remote) content = editorTexts.savedAt(diagram.remote.version);
  else if (isOnServer(place)) {
    content = (
      <>
        {`${editorTexts.inBrowser} · `}
        <button type="button" className="link" onClick={() => void saveNow(diagram.id)}>
          {editorTexts.saveToWorkspace}
        </button>
      </>
    );
  } else content = editorTexts.inBrowser;
  return (
    <p className="diagram-location" data-saving={saving}>
      {content}
    </p>
  );
}

export function Editor({ diagram, place }: { diagram: Diagram; place: Place }) {
  const info = kindInfo(diagram.kind);
  const [history, setHistory] = useState(false);
  const [exporting, setExporting] = useState(false);
  const shownName = diagram.name.trim() === "" ? homeTexts.untitled : diagram.name;

  const duplicate = () => {
    const copy = duplicateOf(diagram);
    addDiagrams([copy]);
    openDiagram(copy.id);
  };
  const whiteboardCopy = () => {
    const map = diagram.graph ?? emptyMap(diagram.name);
    const board = diagramOfKind("whiteboard");
    board.name = whiteboardTexts.copyName(map.name);
    board.source = exportMap(map, "excalidraw").content;
    addDiagrams([board]);
    openDiagram(board.id);
  };
  const copy = () => {
    navigator.clipboard.writeText(copiedText(diagram)).then(
      () => inform(diagram.id, diagram.kind === "service_map" ? editorTexts.copiedMap : editorTexts.copiedSource),
      () => setNotice(diagram.id, { tone: "error", text: editorTexts.copyFailed }),
    );
  };
  const remove = async () => {
    const question = diagram.remote ? editorTexts.deleteFromWorkspace(shownName) : editorTexts.deleteFromBrowser(shownName);
    if (await ask(question, { danger: true, confirmLabel: editorTexts.deleteConfirm })) await deleteDiagram(place, diagram.id);
  };

  return (
    <div className="diagram-editor" data-diagram={diagram.id} data-kind={diagram.kind}>
      <header className="diagram-editor-header">
        <button type="button" onClick={() => openDiagram(null)}>
          {`← ${editorTexts.back}`}
        </button>
        <div className="diagram-titles">
          <input
            className="diagram-name"
            aria-label={editorTexts.name}
            value={diagram.name}
            placeholder={homeTexts.untitled}
            onChange={(event) => editDiagram(diagram.id, { name: event.target.value })}
          />
          <input
            className="diagram-description"
            aria-label={editorTexts.description}
            value={diagram.description}
            placeholder={editorTexts.description}
            onChange={(event) => editDiagram(diagram.id, { description: event.target.value })}
          />
          <Location diagram={diagram} place={place} />
        </div>
        <div className="diagram-actions">
          <button type="button" onClick={duplicate}>
            {editorTexts.duplicate}
          </button>
          <button type="button" onClick={copy}>
            {editorTexts.copy}
          </button>
          {diagram.kind === "service_map" && (
            <>
              <button type="button" data-action="export" onClick={() => setExporting(true)}>
                {exportTexts.action}
              </button>
              <button type="button" data-action="whiteboard-copy" onClick={whiteboardCopy}>
                {whiteboardTexts.copyAction}
              </button>
            </>
          )}
          {diagram.remote && isOnServer(place) && (
            <button type="button" onClick={() => setHistory(true)}>
              {editorTexts.history}
            </button>
          )}
          <button type="button" className="danger" onClick={() => void remove()}>
            {editorTexts.delete}
          </button>
        </div>
      </header>
      <NoticeBar noticeKey={diagram.id} onReload={() => void reloadDiagram(place, diagram.id)} />
      {isTextKind(info) ? (
        <TextEditor key={diagram.id} diagram={diagram} info={info} />
      ) : diagram.kind === "service_map" ? (
        <MapCanvas key={diagram.id} map={diagram.graph ?? emptyMap(diagram.name)} workspaceId={place.workspaceId} onChange={(graph) => editDiagram(diagram.id, { graph })} />
      ) : (
        <Whiteboard diagram={diagram} />
      )}
      {exporting && <ExportDialog map={diagram.graph ?? emptyMap(diagram.name)} onClose={() => setExporting(false)} />}
      {history && diagram.remote && <HistoryDialog diagram={diagram as Diagram & { remote: RemoteRef }} place={place} onClose={() => setHistory(false)} />}
    </div>
  );
}
