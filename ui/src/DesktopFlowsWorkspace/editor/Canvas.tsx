// The flow canvas: group frames, connections and node cards drawn at the editor's zoom, with
// pointer handling for moving cards and frames, drawing connections, panning and palette drops.
// A drag shows its preview locally and changes the flow once, when the pointer is released.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { useEscape } from "../../shell/escape";
import { itemById } from "../model/items";
import { outputIndex, type Connection, type Flow, type FlowNode, type GroupFrame } from "../model/records";
import { editorTexts } from "./strings";
import { deleteConnection, drawConnection, labelConnection, moveGroup, moveNode, resizeGroup } from "./editing";
import type { RunStates } from "./extensions";
import { canvasSize, card, clampFrame, clampPosition, outputCount, type Point } from "./geometry";
import { NodeIcon } from "./NodeIcon";

export const nodeDragType = "application/x-movrane-flow-node";

export type Selection = { kind: "node" | "group" | "connection"; id: string } | null;

export interface CanvasProps {
  flow: Flow;
  zoom: number;
  tool: "select" | "pan";
  grid: boolean;
  selection: Selection;
  runStates: RunStates | undefined;
  editingConnection: string | null;
  viewRef: RefObject<HTMLDivElement | null>;
  onSelect(selection: Selection): void;
  onChange(flow: Flow): void;
  onOpenNode(id: string): void;
  onDropNode(templateId: string, at: Point): void;
  onEditConnection(id: string | null): void;
}

type Drag =
  | { kind: "node"; id: string; start: Point; origin: Point; at: Point; moved: boolean }
  | { kind: "group"; id: string; start: Point; by: Point; moved: boolean }
  | { kind: "resize"; id: string; start: Point; size: { width: number; height: number } }
  | { kind: "connection"; from: string; output: number; at: Point }
  | { kind: "pan"; start: Point; scroll: Point };

/** Where the output port `index` of `n` outputs sits on a card's right edge. */
const outputY = (index: number, count: number): number => (card * (index + 1)) / (count + 1);

export function Canvas(props: CanvasProps) {
  const { flow, zoom, tool, grid, selection, runStates, editingConnection, viewRef, onSelect, onChange } = props;
  const inner = useRef<HTMLDivElement>(null);
  // The drag lives in a ref too: pointer events can come faster than React renders.
  const dragging = useRef<Drag | null>(null);
  const [drag, showDrag] = useState<Drag | null>(null);
  const setDrag = (next: Drag | null) => {
    dragging.current = next;
    showDrag(next);
  };
  const scale = zoom / 100;
  const size = canvasSize(flow.nodes, flow.groups);

  const pointOf = (event: { clientX: number; clientY: number }): Point => {
    const box = inner.current!.getBoundingClientRect();
    return { x: (event.clientX - box.left) / scale, y: (event.clientY - box.top) / scale };
  };

  // The connection being drawn closes with Escape, before the inspector does.
  useEscape(drag?.kind === "connection", () => setDrag(null));

  // Positions while dragging: the dragged card, or the frame and the cards pinned to it.
  const shown = previewPositions(flow, drag);

  const begin = (event: ReactPointerEvent, next: Drag) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    setDrag(next);
  };

  const onPointerMove = (event: ReactPointerEvent) => {
    const drag = dragging.current;
    if (!drag) return;
    const at = pointOf(event);
    if (drag.kind === "node") {
      const position = clampPosition({ x: drag.origin.x + at.x - drag.start.x, y: drag.origin.y + at.y - drag.start.y }, size);
      setDrag({ ...drag, at: position, moved: drag.moved || position.x !== drag.origin.x || position.y !== drag.origin.y });
    } else if (drag.kind === "group") {
      setDrag({ ...drag, by: { x: Math.round(at.x - drag.start.x), y: Math.round(at.y - drag.start.y) }, moved: true });
    } else if (drag.kind === "resize") {
      setDrag({ ...drag, size: { width: Math.round(drag.size.width + at.x - drag.start.x), height: Math.round(drag.size.height + at.y - drag.start.y) }, start: at });
    } else if (drag.kind === "connection") {
      setDrag({ ...drag, at });
    } else if (drag.kind === "pan" && viewRef.current) {
      viewRef.current.scrollLeft = drag.scroll.x - (event.clientX - drag.start.x);
      viewRef.current.scrollTop = drag.scroll.y - (event.clientY - drag.start.y);
    }
  };

  const onPointerUp = (event: ReactPointerEvent) => {
    const drag = dragging.current;
    if (!drag) return;
    setDrag(null);
    if (drag.kind === "node") {
      if (drag.moved) onChange(moveNode(flow, drag.id, drag.at));
    } else if (drag.kind === "group") {
      if (drag.moved) onChange(moveGroup(flow, drag.id, drag.by));
    } else if (drag.kind === "resize") {
      onChange(resizeGroup(flow, drag.id, drag.size));
    } else if (drag.kind === "connection") {
      const target = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>("[data-input-of]");
      const to = target?.dataset.inputOf;
      if (to && to !== drag.from) onChange(drawConnection(flow, drag.from, drag.output, to, "input"));
    }
  };

  const onBackgroundDown = (event: ReactPointerEvent) => {
    if (event.button === 1 || tool === "pan") {
      const view = viewRef.current;
      if (!view) return;
      event.preventDefault();
      (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
      setDrag({ kind: "pan", start: { x: event.clientX, y: event.clientY }, scroll: { x: view.scrollLeft, y: view.scrollTop } });
      return;
    }
    if (event.button === 0) onSelect(null);
  };

  const byId = new Map(flow.nodes.map((n) => [n.id, n]));
  const outputPoint = (node: FlowNode, port: string): Point => {
    const at = shown.get(node.id) ?? node;
    return { x: at.x + card, y: at.y + outputY(outputIndex(port), outputCount(node)) };
  };
  const inputPoint = (node: FlowNode): Point => {
    const at = shown.get(node.id) ?? node;
    return { x: at.x, y: at.y + card / 2 };
  };
  const drawn = flow.connections.filter((c) => byId.has(c.from) && byId.has(c.to));
  const draftFrom = drag?.kind === "connection" ? byId.get(drag.from) : undefined;

  return (
    <div
      ref={viewRef}
      className="flows-canvas-view"
      data-tool={tool}
      onDragOver={(event) => {
        if (event.dataTransfer.types.includes(nodeDragType)) event.preventDefault();
      }}
      onDrop={(event) => {
        const templateId = event.dataTransfer.getData(nodeDragType);
        if (!templateId || !itemById(templateId)) return;
        event.preventDefault();
        props.onDropNode(templateId, pointOf(event));
      }}
    >
      <div className="flows-canvas" data-grid={grid} style={{ width: size.width * scale, height: size.height * scale, backgroundSize: `${24 * scale}px ${24 * scale}px` }}>
        <div
          ref={inner}
          className="flows-canvas-inner"
          data-testid="flow-canvas"
          style={{ width: size.width, height: size.height, transform: `scale(${scale})` }}
          onPointerDown={onBackgroundDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={() => setDrag(null)}
        >
          {flow.groups.map((group) => {
            const frame = shownGroup(group, drag, size);
            return (
              <div
                key={group.id}
                className="flows-group"
                data-tone={group.tone}
                data-group-id={group.id}
                aria-selected={selection?.kind === "group" && selection.id === group.id}
                style={{ left: frame.x, top: frame.y, width: frame.width, height: frame.height }}
              >
                <div
                  className="flows-group-label"
                  onPointerDown={(event) => {
                    onSelect({ kind: "group", id: group.id });
                    begin(event, { kind: "group", id: group.id, start: pointOf(event), by: { x: 0, y: 0 }, moved: false });
                  }}
                >
                  {group.label}
                </div>
                <div
                  className="flows-group-resize"
                  aria-label={editorTexts.resizeGroup(group.label)}
                  onPointerDown={(event) => begin(event, { kind: "resize", id: group.id, start: pointOf(event), size: { width: group.width, height: group.height } })}
                />
              </div>
            );
          })}
          <svg className="flows-lines" width={size.width} height={size.height}>
            {drawn.map((connection) => (
              <Line
                key={connection.id}
                connection={connection}
                from={outputPoint(byId.get(connection.from)!, connection.fromPort)}
                to={inputPoint(byId.get(connection.to)!)}
                selected={selection?.kind === "connection" && selection.id === connection.id}
                state={runStates?.connections[connection.id]}
                onSelect={() => onSelect({ kind: "connection", id: connection.id })}
                onDelete={() => onChange(deleteConnection(flow, connection.id))}
                onEdit={() => props.onEditConnection(connection.id)}
              />
            ))}
            {drag?.kind === "connection" && draftFrom && (
              <path className="flows-line-draft" d={curve(outputPoint(draftFrom, `output-${drag.output}`), drag.at)} />
            )}
          </svg>
          {drawn.map((connection) => {
            const selected = selection?.kind === "connection" && selection.id === connection.id;
            if (!selected && editingConnection !== connection.id) return null;
            const middle = midpoint(outputPoint(byId.get(connection.from)!, connection.fromPort), inputPoint(byId.get(connection.to)!));
            return editingConnection === connection.id ? (
              <LabelEditor
                key={connection.id}
                at={middle}
                label={connection.label ?? ""}
                done={(label) => {
                  props.onEditConnection(null);
                  if (label !== null && label !== (connection.label ?? "")) onChange(labelConnection(flow, connection.id, label));
                }}
              />
            ) : (
              <button
                key={connection.id}
                type="button"
                className="flows-line-delete"
                // Beside the line, not on it, so a second click on the line cannot land on it.
                style={{ left: middle.x + 20, top: middle.y + 20 }}
                aria-label={editorTexts.deleteConnection}
                onPointerDown={(event) => event.stopPropagation()}
                onClick={() => onChange(deleteConnection(flow, connection.id))}
              >
                ×
              </button>
            );
          })}
          {flow.nodes.map((node) => (
            <NodeCard
              key={node.id}
              node={node}
              at={shown.get(node.id) ?? node}
              selected={selection?.kind === "node" && selection.id === node.id}
              state={runStates?.nodes[node.id]}
              onPointerDown={(event) => {
                if (tool === "pan") return;
                onSelect({ kind: "node", id: node.id });
                begin(event, { kind: "node", id: node.id, start: pointOf(event), origin: { x: node.x, y: node.y }, at: { x: node.x, y: node.y }, moved: false });
              }}
              onOutputDown={(event, output) => begin(event, { kind: "connection", from: node.id, output, at: pointOf(event) })}
              onOpen={() => props.onOpenNode(node.id)}
            />
          ))}
        </div>
      </div>
    </div>
  );
}

function previewPositions(flow: Flow, drag: Drag | null): Map<string, Point> {
  const shown = new Map<string, Point>();
  if (drag?.kind === "node") shown.set(drag.id, drag.at);
  if (drag?.kind === "group" && drag.moved) {
    const moved = moveGroup(flow, drag.id, drag.by);
    const group = flow.groups.find((g) => g.id === drag.id);
    for (const node of moved.nodes) if (group?.pinnedNodeIds.includes(node.id)) shown.set(node.id, node);
  }
  return shown;
}

function shownGroup(group: GroupFrame, drag: Drag | null, size: { width: number; height: number }): GroupFrame {
  if (drag?.kind === "group" && drag.id === group.id) return { ...group, ...clampFrame({ x: group.x + drag.by.x, y: group.y + drag.by.y }, group, size) };
  if (drag?.kind === "resize" && drag.id === group.id) {
    return { ...group, width: Math.max(260, drag.size.width), height: Math.max(132, drag.size.height) };
  }
  return group;
}

const curve = (a: Point, b: Point): string => {
  const bend = Math.max(40, Math.abs(b.x - a.x) / 2);
  return `M ${a.x} ${a.y} C ${a.x + bend} ${a.y}, ${b.x - bend} ${b.y}, ${b.x} ${b.y}`;
};
const midpoint = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

interface LineProps {
  connection: Connection;
  from: Point;
  to: Point;
  selected: boolean;
  state: string | undefined;
  onSelect(): void;
  onDelete(): void;
  onEdit(): void;
}

function Line({ connection, from, to, selected, state, onSelect, onDelete, onEdit }: LineProps) {
  const d = curve(from, to);
  const middle = midpoint(from, to);
  return (
    <g
      className="flows-line"
      data-connection-id={connection.id}
      data-tone={connection.tone ?? "teal"}
      data-run={state ?? "idle"}
      aria-selected={selected}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.stopPropagation();
        onSelect();
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onDelete();
      }}
      onDoubleClick={(event) => {
        event.stopPropagation();
        onEdit();
      }}
    >
      <path className="flows-line-hit" d={d} />
      <path className="flows-line-stroke" d={d} />
      {connection.label && (
        <text x={middle.x} y={middle.y - 8} textAnchor="middle">
          {connection.label}
        </text>
      )}
    </g>
  );
}

function LabelEditor({ at, label, done: finish }: { at: Point; label: string; done: (label: string | null) => void }) {
  const [value, setValue] = useState(label);
  const input = useRef<HTMLInputElement>(null);
  // Enter, Escape and the blur that follows them end the edit once.
  const ended = useRef(false);
  const done = (text: string | null) => {
    if (ended.current) return;
    ended.current = true;
    finish(text);
  };
  useEffect(() => input.current?.select(), []);
  useEscape(true, () => done(null));
  return (
    <input
      ref={input}
      className="flows-line-label"
      style={{ left: at.x, top: at.y }}
      aria-label={editorTexts.connectionLabel}
      value={value}
      maxLength={80}
      onPointerDown={(event) => event.stopPropagation()}
      onChange={(event) => setValue(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") done(value);
      }}
      onBlur={() => done(value)}
    />
  );
}

interface NodeCardProps {
  node: FlowNode;
  at: Point;
  selected: boolean;
  state: string | undefined;
  onPointerDown(event: ReactPointerEvent): void;
  onOutputDown(event: ReactPointerEvent, output: number): void;
  onOpen(): void;
}

function NodeCard({ node, at, selected, state, onPointerDown, onOutputDown, onOpen }: NodeCardProps) {
  const count = outputCount(node);
  return (
    <div
      className="flows-node"
      role="button"
      tabIndex={0}
      data-node-id={node.id}
      data-tone={node.tone}
      data-run={state}
      aria-pressed={selected}
      aria-label={editorTexts.nodeLabel(node.name, node.typeLabel)}
      style={{ left: at.x, top: at.y }}
      onPointerDown={onPointerDown}
      onDoubleClick={onOpen}
    >
      <NodeIcon templateId={node.templateId} />
      <span className="flows-node-name">{node.name}</span>
      <span className="flows-node-type">{node.typeLabel}</span>
      <span className="flows-port flows-port-in" data-input-of={node.id} title={editorTexts.inputPort} />
      {Array.from({ length: count }, (_, index) => (
        <span
          key={index}
          className="flows-port flows-port-out"
          data-output={index}
          style={{ top: outputY(index, count) }}
          title={node.outputLabels?.[index] ?? editorTexts.outputPort}
          onPointerDown={(event) => onOutputDown(event, index)}
        >
          {node.outputLabels?.[index] && <span className="flows-port-label">{node.outputLabels[index]}</span>}
        </span>
      ))}
    </div>
  );
}
