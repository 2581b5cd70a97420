// The flow editor: its toolbar, the sections (Builder, Settings and whatever else is registered),
// the palette beside the canvas, the side panels and the keyboard. Editor state lives here; the
// flow itself lives in the flows store.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useEscape } from "../../shell/escape";
import { type Flow } from "../model/records";
import { useFlowsStore } from "../store/flowsStore";
import { editorTexts } from "./strings";
import { Canvas, type Selection } from "./Canvas";
import { addGroup, addNode, deleteConnection, deleteGroup, deleteNode, tidyFlow } from "./editing";
import {
  command, hasRunStates, inspectorTabs, panel as registeredPanel, panels, runCommand, runStatesOf, section as registeredSection,
  sections, useRegistry, type EditorContext, type InspectorTabId, type PanelId, type SectionId,
} from "./extensions";
import { canvasSize, clickAddPosition, dropPosition, fitZoom, zoomStep, type Point } from "./geometry";
import { isTyping, keyAction, type KeyAction } from "./keyboard";
import { Minimap, type MinimapMode } from "./Minimap";
import { Palette, type PaletteMode } from "./Palette";
import { FlowSettings } from "./FlowSettings";
import { Docs, Inspector } from "./Inspector";
import { Shortcuts } from "./Shortcuts";
import "./editor.css";

const narrow = (): boolean => typeof window !== "undefined" && window.matchMedia?.("(max-width: 720px)").matches === true;

export function Editor({ flow }: { flow: Flow }) {
  useRegistry();
  const update = useFlowsStore((s) => s.update);
  const view = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState(100);
  const [tool, setTool] = useState<"select" | "pan">("select");
  const [grid, setGrid] = useState(true);
  const [minimap, setMinimap] = useState<MinimapMode>("expanded");
  const [palette, setPalette] = useState<PaletteMode>(() => (narrow() ? "mini" : "full"));
  const [overlay, setOverlay] = useState(false);
  const [section, setSection] = useState<SectionId>("Builder");
  const [sidePanel, setSidePanel] = useState<PanelId | null>(null);
  const [tab, setTab] = useState<InspectorTabId | null>(null);
  const [selection, setSelection] = useState<Selection>(null);
  const [editingConnection, setEditingConnection] = useState<string | null>(null);
  const [shortcuts, setShortcuts] = useState(false);
  const [scrollTo, setScrollTo] = useState<Point | null>(null);

  const change = (next: Flow) => update(flow.id, () => next);
  const selectedNode = selection?.kind === "node" ? flow.nodes.find((n) => n.id === selection.id) : undefined;
  const context: EditorContext = { flow, node: selectedNode };
  const canvasOn = section === "Builder";

  // A new flow opens with nothing selected and the view at the top left.
  useEffect(() => {
    setSelection(null);
    setSidePanel(null);
    setScrollTo({ x: 0, y: 0 });
  }, [flow.id]);

  useLayoutEffect(() => {
    if (!scrollTo || !view.current) return;
    view.current.scrollLeft = scrollTo.x;
    view.current.scrollTop = scrollTo.y;
    setScrollTo(null);
  }, [scrollTo]);

  const viewCentre = (): Point => {
    const v = view.current;
    const scale = zoom / 100;
    return v ? { x: (v.scrollLeft + v.clientWidth / 2) / scale, y: (v.scrollTop + v.clientHeight / 2) / scale } : { x: 490, y: 450 };
  };

  const addFromPalette = (templateId: string) => {
    const { flow: next, node } = addNode(flow, templateId, clickAddPosition(viewCentre(), flow.nodes.length), selectedNode);
    if (!node) return;
    change(next);
    setSelection({ kind: "node", id: node.id });
  };

  const openInspector = (id: string) => {
    setSelection({ kind: "node", id });
    setSidePanel("Inspector");
  };

  const fit = () => {
    const v = view.current;
    if (!v) return;
    const size = canvasSize(flow.nodes, flow.groups);
    const next = fitZoom(size, { width: v.clientWidth, height: v.clientHeight });
    setZoom(next);
    setScrollTo({ x: 0, y: 0 });
  };

  const deleteSelected = () => {
    if (!selection) return;
    if (selection.kind === "node") change(deleteNode(flow, selection.id));
    if (selection.kind === "group") change(deleteGroup(flow, selection.id));
    if (selection.kind === "connection") change(deleteConnection(flow, selection.id));
    setSelection(null);
  };

  // Escape clears the selection last: whatever opened after it (the inspector, a dialog) closes first.
  useEscape(selection !== null, () => setSelection(null));
  const inspectorOpen = sidePanel === "Inspector" && selectedNode !== undefined;
  // The inspector is the last thing Escape closes: dialogs and a connection draft come first.
  useEscape(inspectorOpen, () => setSidePanel(null));

  // The editor's own commands, used by the toolbar and the keys.
  const actions: Record<KeyAction, (() => void) | undefined> = {
    shortcuts: () => setShortcuts(true),
    save: () => runCommand("save", context),
    run: () => runCommand("run", context),
    "run-result": () => (registeredPanel("Run") ? setSidePanel("Run") : undefined),
    "select-tool": () => setTool("select"),
    "pan-tool": () => setTool("pan"),
    fit,
    "zoom-in": () => setZoom((z) => zoomStep(z, 1)),
    "zoom-out": () => setZoom((z) => zoomStep(z, -1)),
    "zoom-reset": () => setZoom(100),
    grid: () => setGrid((g) => !g),
    minimap: () => setMinimap((m) => (m === "hidden" ? "expanded" : "hidden")),
    palette: () => setPalette((p) => (p === "full" ? "mini" : "full")),
    "inspect-selected": () => selectedNode && openInspector(selectedNode.id),
    "open-focused": undefined,
    "select-focused": undefined,
    "delete-selected": deleteSelected,
    "edit-connection": () => selection?.kind === "connection" && setEditingConnection(selection.id),
  };
  const latest = useRef(actions);
  latest.current = actions;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const focused = (event.target instanceof Element ? event.target.closest<HTMLElement>("[data-node-id]") : null)?.dataset.nodeId;
      const action = keyAction(event, {
        typing: isTyping(event.target),
        canvas: canvasOn,
        focusedNode: focused !== undefined,
        connectionSelected: selection?.kind === "connection",
      });
      if (!action) return;
      event.preventDefault();
      if (action === "open-focused" && focused) openInspector(focused);
      else if (action === "select-focused" && focused) setSelection({ kind: "node", id: focused });
      else latest.current[action]?.();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const Section = section === "Builder" || section === "Settings" ? undefined : registeredSection(section);
  const SideView = sidePanel && sidePanel !== "Inspector" && sidePanel !== "Docs" ? registeredPanel(sidePanel) : undefined;

  return (
    <div className="flows-editor">
      <div className="flows-editor-bar" role="toolbar" aria-label={editorTexts.editorToolbar}>
        <div className="flows-tabs" role="tablist" aria-label={editorTexts.sections}>
          {["Builder", ...sections().filter((s) => s !== "Builder" && s !== "Settings"), "Settings"].map((id) => (
            <button key={id} type="button" role="tab" aria-selected={section === id} onClick={() => setSection(id as SectionId)}>
              {id}
            </button>
          ))}
        </div>
        {canvasOn && (
          <>
            <div className="flows-bar-group">
              <button type="button" aria-pressed={tool === "select"} onClick={() => setTool("select")}>{editorTexts.selectTool}</button>
              <button type="button" aria-pressed={tool === "pan"} onClick={() => setTool("pan")}>{editorTexts.panTool}</button>
            </div>
            <div className="flows-bar-group">
              <button type="button" aria-label={editorTexts.zoomOut} onClick={actions["zoom-out"]}>−</button>
              <output className="flows-zoom" aria-label={editorTexts.zoom}>{zoom}%</output>
              <button type="button" aria-label={editorTexts.zoomIn} onClick={actions["zoom-in"]}>+</button>
              <button type="button" onClick={fit}>{editorTexts.fit}</button>
              <button type="button" onClick={actions["zoom-reset"]}>{editorTexts.resetZoom}</button>
            </div>
            <div className="flows-bar-group">
              <button
                type="button"
                onClick={() => {
                  change(tidyFlow(flow));
                  setScrollTo({ x: 0, y: 0 });
                }}
              >
                {editorTexts.tidy}
              </button>
              <button
                type="button"
                onClick={() => {
                  const { flow: next, group } = addGroup(flow, viewCentre());
                  change(next);
                  setSelection({ kind: "group", id: group.id });
                }}
              >
                {editorTexts.addGroup}
              </button>
              <button type="button" aria-pressed={grid} onClick={actions.grid}>{editorTexts.grid}</button>
              <button type="button" aria-pressed={minimap !== "hidden"} onClick={actions.minimap}>{editorTexts.minimap}</button>
              {hasRunStates() && (
                <button type="button" aria-pressed={overlay} onClick={() => setOverlay((o) => !o)}>{editorTexts.showLastRun}</button>
              )}
            </div>
          </>
        )}
        <div className="flows-bar-group flows-bar-end">
          {panels().filter((id) => id !== "Inspector" && id !== "Docs").map((id) => (
            <button key={id} type="button" aria-pressed={sidePanel === id} onClick={() => setSidePanel(sidePanel === id ? null : id)}>{id}</button>
          ))}
          {selectedNode && (
            <>
              <button type="button" aria-pressed={inspectorOpen} onClick={() => setSidePanel(inspectorOpen ? null : "Inspector")}>{editorTexts.inspector}</button>
              <button type="button" aria-pressed={sidePanel === "Docs"} onClick={() => setSidePanel(sidePanel === "Docs" ? null : "Docs")}>{editorTexts.docs}</button>
            </>
          )}
          {command("save") && <button type="button" onClick={actions.save}>{command("save")!.label}</button>}
          {command("run") && <button type="button" onClick={actions.run}>{command("run")!.label}</button>}
          <button type="button" aria-label={editorTexts.shortcuts} onClick={() => setShortcuts(true)}>?</button>
        </div>
      </div>
      <div className="flows-editor-main">
        {section === "Builder" && (
          <>
            <Palette mode={palette} onAdd={addFromPalette} />
            <div className="flows-stage">
              <Canvas
                flow={flow}
                zoom={zoom}
                tool={tool}
                grid={grid}
                selection={selection}
                runStates={overlay ? runStatesOf(flow) : undefined}
                editingConnection={editingConnection}
                viewRef={view}
                onSelect={setSelection}
                onChange={change}
                onOpenNode={openInspector}
                onEditConnection={setEditingConnection}
                onDropNode={(templateId, at) => {
                  const { flow: next, node } = addNode(flow, templateId, dropPosition(at));
                  if (!node) return;
                  change(next);
                  setSelection({ kind: "node", id: node.id });
                }}
              />
              <Minimap flow={flow} mode={minimap} zoom={zoom} view={view} onMode={setMinimap} />
            </div>
          </>
        )}
        {section === "Settings" && <FlowSettings flow={flow} />}
        {Section && <Section flow={flow} />}
        {selectedNode && sidePanel === "Inspector" && (
          <Inspector flow={flow} node={selectedNode} tab={tab ?? inspectorTabs()[0] ?? null} onTab={setTab} onClose={() => setSidePanel(null)} />
        )}
        {selectedNode && sidePanel === "Docs" && <Docs node={selectedNode} onClose={() => setSidePanel(null)} />}
        {SideView && <SideView {...context} close={() => setSidePanel(null)} />}
      </div>
      {shortcuts && <Shortcuts onClose={() => setShortcuts(false)} />}
    </div>
  );
}
