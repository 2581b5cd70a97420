// The Diagrams workspace view: the home page or the open diagram, and the gallery. The list lives
// in the workspace's store; entering the view opens the workspace's list and save timers, and
// fetches the server's diagrams the browser does not have yet.
import { useEffect, useLayoutEffect, useMemo, useState } from "react";
import { useSession } from "../server/auth/store";
import type { WorkspaceViewProps } from "../shell/workspace";
import { diagramOfKind, diagramOfMap, diagramOfStarterMap, type Diagram } from "./diagram";
import { openMapFromFile } from "./openFile";
import { Editor } from "./Editor";
import { Gallery } from "./Gallery";
import type { GalleryEntry } from "./gallery";
import { Home } from "./Home";
import { addDiagrams, homeNoticeKey, openDiagram, setNotice, useDiagramsStore } from "./store";
import { enterWorkspace, fetchUnknownDiagrams, isOnServer, type Place } from "./sync";
import "./diagrams.css";

function start(diagram: Diagram): void {
  addDiagrams([diagram]);
  openDiagram(diagram.id);
}

/** A chosen file as a new service map, with what was opened; on failure a notice and no diagram. */
async function startFromFile(file: File): Promise<void> {
  try {
    const opened = await openMapFromFile(file);
    const diagram = diagramOfMap(opened.map);
    start(diagram);
    setNotice(diagram.id, { tone: "info", text: opened.message, details: opened.warnings });
  } catch (error) {
    setNotice(homeNoticeKey, { tone: "error", text: (error as Error).message });
  }
}

const startEntry = (entry: GalleryEntry) => start(entry.provider ? diagramOfStarterMap(entry.provider) : diagramOfKind(entry.kind));

export default function DiagramsView({ workspaceId }: WorkspaceViewProps) {
  const organizationId = useSession((s) => s.session?.organizationId ?? "");
  const place: Place = useMemo(() => ({ organizationId, workspaceId }), [organizationId, workspaceId]);
  useLayoutEffect(() => enterWorkspace(place), [place]);
  useEffect(() => {
    if (isOnServer(place)) void fetchUnknownDiagrams(place);
  }, [place]);
  const loaded = useDiagramsStore((s) => s.workspaceId === workspaceId);
  const open = useDiagramsStore((s) => s.diagrams.find((d) => d.id === s.openId));
  const [gallery, setGallery] = useState(false);
  if (!loaded) return null;
  return (
    <div className="diagrams" data-loaded="true" data-workspace={workspaceId}>
      {open ? (
        <Editor diagram={open} place={place} />
      ) : (
        <Home onKind={(kind) => start(diagramOfKind(kind))} onEntry={startEntry} onGallery={() => setGallery(true)} onFile={(file) => void startFromFile(file)} />
      )}
      {gallery && (
        <Gallery
          onClose={() => setGallery(false)}
          onCreate={(entry) => {
            setGallery(false);
            startEntry(entry);
          }}
        />
      )}
    </div>
  );
}
