// The whiteboard as the editor shows it: the large editor loads on first use, and finds its fonts
// among our own files, never on a content network.
import { lazy, Suspense } from "react";
import type { Diagram } from "../diagram";
import { whiteboardTexts } from "../strings";
import "./whiteboard.css";

declare global {
  interface Window {
    EXCALIDRAW_ASSET_PATH?: string | string[];
  }
}

const WhiteboardEditor = lazy(() => {
  // Read by the editor module when it loads its fonts.
  window.EXCALIDRAW_ASSET_PATH = new URL("/excalidraw-assets/", window.location.href).href;
  return import("./WhiteboardEditor");
});

export function Whiteboard({ diagram }: { diagram: Diagram }) {
  return (
    <Suspense fallback={<p className="diagram-muted">{whiteboardTexts.loading}</p>}>
      <WhiteboardEditor key={diagram.id} diagram={diagram} />
    </Suspense>
  );
}
