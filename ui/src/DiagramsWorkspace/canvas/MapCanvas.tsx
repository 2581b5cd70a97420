// The service map's editing canvas: the map drawn as its picture, panned and zoomed; nodes added
// from the type menu or the cloud palette (by click or drop), connected, moved on the grid and
// deleted; the inspector beside it. The map changes once per action, never during a drag.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useEscape } from "../../shell/escape";
import { isEditableTarget } from "../../shell/history";
import { arrangeServiceMap, boundsOf, nodeTypeKeys, nodeTypes, type CatalogueEntry, type ServiceMap } from "../serviceMap";
import { canvasTexts } from "../strings";
import { addNode, deleteEdge, deleteNode, droppedEntry, cloudDataType, fitView, newEdge, showsAll, snap, zoomAround, type NodeSpec, type Point, type View } from "./canvasRules";
import { Inspector } from "./Inspector";
import { MapDefs, MapDrawing, type Selection } from "./MapDrawing";
import { Palette } from "./Palette";
import "./canvas.css";

type Gesture =
  | { kind: "pan"; pointer: Point; view: View }
  | { kind: "move"; id: string; pointer: Point; origin: Point; at: Point };

function AddMenu({ onAdd }: { onAdd(type: NodeSpec["type"]): void }) {
  const [open, setOpen] = useState(false);
  useEscape(open, () => setOpen(false));
  return (
    <div className="map-add">
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {canvasTexts.add}
      </button>
      {open && (
        <div className="map-add-menu" role="menu" aria-label={canvasTexts.addMenu}>
          {nodeTypeKeys.map((type) => (
            <button
              key={type}
              type="button"
              role="menuitem"
              data-type={type}
              onClick={() => {
                setOpen(false);
                onAdd(type);
              }}
            >
              {nodeTypes[type].label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function MapCanvas({ map, workspaceId, onChange }: { map: ServiceMap; workspaceId: string; onChange(map: ServiceMap): void }) {
  const stage = useRef<SVGSVGElement>(null);
  const [view, setView] = useState<View>({ x: 0, y: 0, zoom: 1 });
  const [selection, setSelection] = useState<Selection>(null);
  const [connecting, setConnecting] = useState(false);
  const [caller, setCaller] = useState<string | null>(null);
  const [gesture, setGesture] = useState<Gesture | null>(null);
  // The newest values for the window's key listener.
  const latest = useRef({ map, selection, onChange });
  latest.current = { map, selection, onChange };

  const viewport = () => ({ width: stage.current?.clientWidth ?? 0, height: stage.current?.clientHeight ?? 0 });
  const local = (event: { clientX: number; clientY: number }): Point => {
    const box = stage.current?.getBoundingClientRect();
    return { x: event.clientX - (box?.left ?? 0), y: event.clientY - (box?.top ?? 0) };
  };
  const toMap = (point: Point, at: View = view): Point => ({ x: (point.x - at.x) / at.zoom, y: (point.y - at.y) / at.zoom });

  const fit = () => {
    if (map.nodes.length > 0) setView(fitView(boundsOf(map.nodes), viewport()));
  };
  // Once on opening: frame the map when it does not show whole.
  useLayoutEffect(() => {
    if (map.nodes.length > 0 && !showsAll(view, boundsOf(map.nodes), viewport())) fit();
  }, []);

  // The wheel pans, or zooms around the pointer with Control or Command; never scrolls the page.
  useEffect(() => {
    const svg = stage.current;
    if (!svg) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const scale = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? svg.clientHeight : 1;
      if (event.ctrlKey || event.metaKey) {
        const steps = Math.sign(-event.deltaY);
        if (steps !== 0) setView((v) => zoomAround(v, steps, local(event)));
      } else setView((v) => ({ ...v, x: v.x - event.deltaX * scale, y: v.y - event.deltaY * scale }));
    };
    svg.addEventListener("wheel", onWheel, { passive: false });
    return () => svg.removeEventListener("wheel", onWheel);
  }, []);

  const clear = () => {
    setConnecting(false);
    setCaller(null);
    setSelection(null);
  };
  // Through the shell's one stack, so a dialog opened later takes Escape first.
  useEscape(connecting || caller !== null || selection !== null, clear);

  const remove = (chosen: NonNullable<Selection>) => {
    const current = latest.current.map;
    latest.current.onChange(chosen.kind === "node" ? deleteNode(current, chosen.id) : deleteEdge(current, chosen.id));
    setSelection(null);
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Delete" && event.key !== "Backspace") return;
      const target = event.target;
      if (event.defaultPrevented || isEditableTarget(target) || (target instanceof Element && target.closest("[role='dialog']"))) return;
      const chosen = latest.current.selection;
      if (!chosen) return;
      event.preventDefault();
      remove(chosen);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const add = (spec: NodeSpec, centre: Point) => {
    const added = addNode(map, spec, centre);
    onChange(added.map);
    setSelection({ kind: "node", id: added.node.id });
  };
  const viewCentre = () => {
    const size = viewport();
    return toMap({ x: size.width / 2, y: size.height / 2 });
  };
  const addEntry = (entry: CatalogueEntry, centre: Point = viewCentre()) =>
    add({ type: entry.type, label: entry.label, cloud: { provider: entry.provider, service: entry.id } }, centre);

  const pressNode = (event: ReactPointerEvent, id: string) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    if (connecting || event.altKey) {
      event.preventDefault();
      if (caller === null) {
        setCaller(id);
        setSelection({ kind: "node", id });
        return;
      }
      const edge = newEdge(map, caller, id);
      setCaller(null);
      if (edge) {
        onChange({ ...map, edges: [...map.edges, edge] });
        setSelection({ kind: "edge", id: edge.id });
      }
      return;
    }
    const node = map.nodes.find((n) => n.id === id);
    if (!node) return;
    setSelection({ kind: "node", id });
    stage.current?.setPointerCapture(event.pointerId);
    setGesture({ kind: "move", id, pointer: { x: event.clientX, y: event.clientY }, origin: { x: node.x, y: node.y }, at: { x: node.x, y: node.y } });
  };
  const pressEdge = (event: ReactPointerEvent, id: string) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    setCaller(null);
    setSelection({ kind: "edge", id });
  };
  const pressStage = (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    setSelection(null);
    setCaller(null);
    stage.current?.setPointerCapture(event.pointerId);
    setGesture({ kind: "pan", pointer: { x: event.clientX, y: event.clientY }, view });
  };
  const movePointer = (event: ReactPointerEvent) => {
    if (!gesture) return;
    const dx = event.clientX - gesture.pointer.x;
    const dy = event.clientY - gesture.pointer.y;
    if (gesture.kind === "pan") setView({ ...gesture.view, x: gesture.view.x + dx, y: gesture.view.y + dy });
    else {
      const at = { x: snap(gesture.origin.x + dx / view.zoom), y: snap(gesture.origin.y + dy / view.zoom) };
      if (at.x !== gesture.at.x || at.y !== gesture.at.y) setGesture({ ...gesture, at });
    }
  };
  const release = () => {
    if (gesture?.kind === "move" && (gesture.at.x !== gesture.origin.x || gesture.at.y !== gesture.origin.y)) {
      const { id, at } = gesture;
      onChange({ ...map, nodes: map.nodes.map((node) => (node.id === id ? { ...node, ...at } : node)) });
    }
    setGesture(null);
  };

  // The drag in progress shows without changing the map.
  const shown =
    gesture?.kind === "move" ? { ...map, nodes: map.nodes.map((node) => (node.id === gesture.id ? { ...node, ...gesture.at } : node)) } : map;
  const callerLabel = caller === null ? null : map.nodes.find((node) => node.id === caller)?.label ?? caller;

  return (
    <div className="map-editor" data-connecting={connecting || undefined}>
      <div className="map-toolbar" role="toolbar" aria-label={canvasTexts.toolbar}>
        <AddMenu onAdd={(type) => add({ type, label: nodeTypes[type].label }, viewCentre())} />
        <button
          type="button"
          aria-pressed={connecting}
          onClick={() => {
            setConnecting(!connecting);
            setCaller(null);
          }}
        >
          {canvasTexts.connect}
        </button>
        <span className="map-toolbar-gap" />
        <button type="button" aria-label={canvasTexts.zoomOut} onClick={() => setView((v) => zoomAround(v, -1, { x: viewport().width / 2, y: viewport().height / 2 }))}>
          −
        </button>
        <span className="map-zoom" aria-live="polite">
          {canvasTexts.zoomLevel(view.zoom)}
        </span>
        <button type="button" aria-label={canvasTexts.zoomIn} onClick={() => setView((v) => zoomAround(v, 1, { x: viewport().width / 2, y: viewport().height / 2 }))}>
          +
        </button>
        <button type="button" onClick={fit} disabled={map.nodes.length === 0}>
          {canvasTexts.fit}
        </button>
        <button type="button" onClick={() => onChange(arrangeServiceMap(map))} disabled={map.nodes.length === 0}>
          {canvasTexts.arrange}
        </button>
      </div>
      <div className="map-body">
        <Palette onAdd={(entry) => addEntry(entry)} />
        <div className="map-stage-frame">
          {(connecting || caller !== null) && <p className="map-connect-hint">{callerLabel === null ? canvasTexts.connectHint : canvasTexts.connectFrom(callerLabel)}</p>}
          {map.nodes.length === 0 && <p className="map-empty">{canvasTexts.empty}</p>}
          <svg
            ref={stage}
            className="map-stage"
            role="application"
            aria-label={canvasTexts.canvasLabel}
            data-zoom={view.zoom}
            onPointerDown={pressStage}
            onPointerMove={movePointer}
            onPointerUp={release}
            onPointerCancel={release}
            onDragOver={(event) => {
              // Also for files: a dropped file must never replace the page.
              event.preventDefault();
              event.dataTransfer.dropEffect = event.dataTransfer.types.includes(cloudDataType) ? "copy" : "none";
            }}
            onDrop={(event) => {
              event.preventDefault();
              const entry = droppedEntry(event.dataTransfer.getData(cloudDataType));
              if (entry) addEntry(entry, toMap(local(event)));
            }}
          >
            <MapDefs />
            <g transform={`translate(${view.x} ${view.y}) scale(${view.zoom})`}>
              <g
                onPointerDown={(event) => {
                  const target = (event.target as Element).closest("[data-id]");
                  if (!target) return;
                  if (target.classList.contains("map-node")) pressNode(event, target.getAttribute("data-id")!);
                  else if (target.classList.contains("map-edge")) pressEdge(event, target.getAttribute("data-id")!);
                }}
              >
                <MapDrawing map={shown} selection={selection} pending={caller} />
              </g>
            </g>
          </svg>
        </div>
        <Inspector map={map} selection={selection} workspaceId={workspaceId} onChange={onChange} onDelete={() => selection && remove(selection)} />
      </div>
    </div>
  );
}
