// What a diagram looks like: a Mermaid drawing (sanitised nodes, never the renderer's text), the
// stated PlantUML gap, a source shown as text, and a service map's picture as an image.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useShellStore } from "../shell/store";
import { isNightTheme } from "../shell/themes";
import { exportMap, type ServiceMap } from "./serviceMap";
import { renderErrorText, renderMermaid } from "./render/mermaid";
import { editorTexts } from "./strings";

/** Inserts sanitised nodes (a copy, so the same fragment can be shown again). */
export function SafeSvg({ fragment, className }: { fragment: DocumentFragment; className?: string }) {
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    host.current?.replaceChildren(fragment.cloneNode(true));
  }, [fragment]);
  return <div ref={host} className={className} />;
}

type Drawing = { source: string; night: boolean } & ({ fragment: DocumentFragment; error?: undefined } | { fragment?: undefined; error: string });

/** The newest source drawn; while one render runs, only the latest source waits for the next. */
function useMermaid(source: string, night: boolean): Drawing | null {
  const [drawing, setDrawing] = useState<Drawing | null>(null);
  const wanted = useRef({ source, night });
  const busy = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    wanted.current = { source, night };
    if (busy.current) return;
    const draw = () => {
      const job = wanted.current;
      busy.current = true;
      void renderMermaid(job.source, job.night)
        .then(
          (fragment): Drawing => ({ ...job, fragment }),
          (error: unknown): Drawing => ({ ...job, error: renderErrorText(error) }),
        )
        .then((result) => {
          busy.current = false;
          if (!mounted.current) return;
          setDrawing(result);
          if (wanted.current !== job) draw();
        });
    };
    draw();
  }, [source, night]);
  return drawing;
}

export function MermaidPreview({ source }: { source: string }) {
  const night = useShellStore((s) => isNightTheme(s.theme));
  const drawing = useMermaid(source, night);
  const stale = drawing === null || drawing.source !== source || drawing.night !== night;
  return (
    <div className="diagram-drawing" data-state={stale ? "drawing" : drawing.error !== undefined ? "failed" : "drawn"}>
      {drawing === null && <p className="diagram-muted">{editorTexts.rendering}</p>}
      {drawing?.error !== undefined && (
        <p className="diagram-render-error" role="alert">
          {drawing.error}
        </p>
      )}
      {drawing?.fragment && <SafeSvg fragment={drawing.fragment} className="diagram-svg" />}
    </div>
  );
}

export function PlantUmlPreview() {
  return <p className="diagram-gap">{editorTexts.plantumlNotDrawn}</p>;
}

export function SourcePreview({ source }: { source: string }) {
  return <pre className="diagram-source-view">{source}</pre>;
}

/** The map as an image from a blob address: the picture's markup never enters the page. */
export function MapPicture({ map, className = "diagram-map-picture" }: { map: ServiceMap; className?: string }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    const address = URL.createObjectURL(new Blob([exportMap(map, "svg").content], { type: "image/svg+xml" }));
    setUrl(address);
    return () => URL.revokeObjectURL(address);
  }, [map]);
  return url ? <img className={className} src={url} alt={editorTexts.mapPicture(map.name)} /> : null;
}
