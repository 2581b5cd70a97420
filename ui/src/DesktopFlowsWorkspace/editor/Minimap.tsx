// The minimap: the whole canvas in small with the visible part framed; a click centres the view
// there. It can be minimised to a button or hidden.
import { useEffect, useState, type RefObject } from "react";
import type { Flow } from "../model/records";
import { editorTexts } from "./strings";
import { canvasSize, card } from "./geometry";

export type MinimapMode = "expanded" | "minimized" | "hidden";

const width = 180;

export function Minimap({ flow, mode, zoom, view, onMode }: {
  flow: Flow;
  mode: MinimapMode;
  zoom: number;
  view: RefObject<HTMLDivElement | null>;
  onMode: (mode: MinimapMode) => void;
}) {
  const [, redraw] = useState(0);
  useEffect(() => {
    const v = view.current;
    if (!v || mode !== "expanded") return;
    const again = () => redraw((n) => n + 1);
    v.addEventListener("scroll", again);
    return () => v.removeEventListener("scroll", again);
  }, [view, mode]);
  if (mode === "hidden") return null;
  if (mode === "minimized") {
    return (
      <button type="button" className="flows-minimap-button" onClick={() => onMode("expanded")}>
        {editorTexts.minimap}
      </button>
    );
  }
  const size = canvasSize(flow.nodes, flow.groups);
  const ratio = width / size.width;
  const v = view.current;
  const scale = zoom / 100;
  const shown = v ? { x: v.scrollLeft / scale, y: v.scrollTop / scale, width: v.clientWidth / scale, height: v.clientHeight / scale } : undefined;
  return (
    <div className="flows-minimap" aria-label={editorTexts.minimap}>
      <svg
        width={width}
        height={size.height * ratio}
        onClick={(event) => {
          if (!v) return;
          const box = event.currentTarget.getBoundingClientRect();
          v.scrollLeft = ((event.clientX - box.left) / ratio) * scale - v.clientWidth / 2;
          v.scrollTop = ((event.clientY - box.top) / ratio) * scale - v.clientHeight / 2;
        }}
      >
        {flow.groups.map((g) => (
          <rect key={g.id} className="flows-minimap-group" x={g.x * ratio} y={g.y * ratio} width={g.width * ratio} height={g.height * ratio} />
        ))}
        {flow.nodes.map((n) => (
          <rect key={n.id} className="flows-minimap-node" data-tone={n.tone} x={n.x * ratio} y={n.y * ratio} width={card * ratio} height={card * ratio} />
        ))}
        {shown && <rect className="flows-minimap-view" x={shown.x * ratio} y={shown.y * ratio} width={shown.width * ratio} height={shown.height * ratio} />}
      </svg>
      <button type="button" className="flows-minimap-close" aria-label={editorTexts.minimizeMinimap} onClick={() => onMode("minimized")}>
        –
      </button>
    </div>
  );
}
