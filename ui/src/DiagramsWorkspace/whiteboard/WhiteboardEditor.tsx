// The whiteboard editor: the packaged drawing editor over the diagram's stored scene, written back
// 400 ms after the last change when the kept scene differs; the icons panel; the downloads.
import { convertToExcalidrawElements, Excalidraw, exportToBlob, exportToSvg, restoreElements } from "@excalidraw/excalidraw";
import type { ExcalidrawElement, NonDeletedExcalidrawElement } from "@excalidraw/excalidraw/element/types";
import type { AppState, BinaryFileData, BinaryFiles, ExcalidrawImperativeAPI } from "@excalidraw/excalidraw/types";
import "@excalidraw/excalidraw/index.css";
import { useEffect, useRef, useState } from "react";
import { openExternal } from "../../host/services";
import { downloadBlob } from "../../shell/download";
import { useShellStore } from "../../shell/store";
import { isNightTheme } from "../../shell/themes";
import type { Diagram } from "../diagram";
import { setNotice } from "../store";
import { whiteboardTexts } from "../strings";
import { editDiagram } from "../sync";
import { freeSpot, type Box } from "./freeSpot";
import { iconDataUrl, iconFileId, iconSize, type WhiteboardIcon } from "./icons";
import { IconsPanel } from "./IconsPanel";
import { pruneScene, readScene, type SceneElement } from "./scene";
import { defaultStyle, starterSkeleton } from "./starter";
import { whiteboardFileName } from "./names";

const writeDelay = 400;
const exportPadding = 24;

type Opened = { elements: readonly ExcalidrawElement[]; appState: Record<string, unknown>; files: BinaryFiles; unreadable: boolean };

const keptText = (elements: readonly ExcalidrawElement[], appState: Partial<AppState>, files: BinaryFiles) =>
  JSON.stringify(pruneScene(elements as unknown as SceneElement[], appState as Record<string, unknown>, files as Record<string, unknown>));

/**
 * The scene to open (as the editor itself reads it back, so an unchanged scene compares equal), or
 * the starter scene for a blank or unreadable source.
 */
function openScene(source: string): Opened {
  const stored = source.trim() === "" ? null : readScene(source);
  if (stored) {
    const elements = restoreElements(stored.elements as unknown as ExcalidrawElement[], null);
    return { elements, appState: stored.appState, files: stored.files as BinaryFiles, unreadable: false };
  }
  return { elements: restoreElements(convertToExcalidrawElements(starterSkeleton(), { regenerateIds: false }), null), appState: {}, files: {}, unreadable: source.trim() !== "" };
}

export default function WhiteboardEditor({ diagram }: { diagram: Diagram }) {
  const night = useShellStore((s) => isNightTheme(s.theme));
  const [api, setApi] = useState<ExcalidrawImperativeAPI | null>(null);
  const [panel, setPanel] = useState(true);
  // Opened once: later changes of the source are the editor's own write-backs.
  const [opened] = useState(() => openScene(diagram.source));
  // The scene last written, or the one opened: a change is written only when the kept scene
  // differs. A new board writes its starter; an unreadable one keeps its source until the user draws.
  const written = useRef<string | null>(diagram.source.trim() === "" || opened.unreadable ? null : keptText(opened.elements, opened.appState, opened.files));
  // For an unreadable source, the editor's first scene (the starter as drawn) is the baseline.
  const awaitingBaseline = useRef(opened.unreadable);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pending = useRef<(() => void) | null>(null);
  const editorFrame = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (opened.unreadable) setNotice(diagram.id, { tone: "error", text: whiteboardTexts.unreadable });
  }, [opened, diagram.id]);
  // Leaving writes what is still waiting.
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
      pending.current?.();
    },
    [],
  );

  const onChange = (elements: readonly ExcalidrawElement[], appState: AppState, files: BinaryFiles) => {
    if (timer.current) clearTimeout(timer.current);
    const write = () => {
      timer.current = null;
      pending.current = null;
      const text = keptText(elements, appState, files);
      if (awaitingBaseline.current) {
        awaitingBaseline.current = false;
        written.current = text;
        return;
      }
      if (text === written.current) return;
      written.current = text;
      editDiagram(diagram.id, { source: text });
    };
    pending.current = write;
    timer.current = setTimeout(write, writeDelay);
  };

  const addIcon = (icon: WhiteboardIcon, colour: string, withName: boolean) => {
    if (!api) return;
    const fileId = iconFileId(icon.id, colour);
    if (!api.getFiles()[fileId]) {
      api.addFiles([{ id: fileId, dataURL: iconDataUrl(icon, colour), mimeType: "image/svg+xml", created: Date.now() } as BinaryFileData]);
    }
    const state = api.getAppState();
    const centre = { x: -state.scrollX + state.width / 2 / state.zoom.value, y: -state.scrollY + state.height / 2 / state.zoom.value };
    const nameHeight = withName ? 28 : 0;
    const box = (spot: { x: number; y: number }): Box => ({ x: spot.x - iconSize / 2, y: spot.y - iconSize / 2, width: iconSize, height: iconSize + nameHeight });
    const live = api.getSceneElements();
    const spot = freeSpot(centre, box, live.map((e) => ({ x: Math.min(e.x, e.x + e.width), y: Math.min(e.y, e.y + e.height), width: Math.abs(e.width), height: Math.abs(e.height) })));
    const groupId = `icon-group-${crypto.randomUUID()}`;
    const skeleton = [
      { type: "image" as const, fileId: fileId as never, x: spot.x - iconSize / 2, y: spot.y - iconSize / 2, width: iconSize, height: iconSize, groupIds: [groupId] },
      ...(withName
        ? [{ type: "text" as const, x: spot.x - iconSize, y: spot.y + iconSize / 2 + 4, text: icon.label, fontSize: 16, strokeColor: defaultStyle.strokeColor, groupIds: [groupId] }]
        : []),
    ];
    const added = convertToExcalidrawElements(skeleton);
    // The name is centred under the icon once the editor has measured it.
    const placed = added.map((element) => (element.type === "text" ? { ...element, x: spot.x - element.width / 2 } : element));
    api.updateScene({
      elements: [...api.getSceneElementsIncludingDeleted(), ...placed],
      appState: { selectedElementIds: Object.fromEntries(placed.map((e) => [e.id, true])), selectedGroupIds: { [groupId]: true } } as Partial<AppState> as AppState,
    });
    // The keyboard goes to the editor, so the new icon moves or goes with the usual keys.
    editorFrame.current?.querySelector<HTMLElement>(".excalidraw")?.focus();
  };

  const download = async (kind: "excalidraw" | "png" | "svg") => {
    try {
      const name = whiteboardFileName(diagram.name, kind);
      if (kind === "excalidraw") {
        // The scene on screen: the stored one may still wait for its write-back.
        const text = api
          ? keptText(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles())
          : diagram.source.trim() === ""
            ? JSON.stringify(pruneScene([], {}, {}))
            : diagram.source;
        await downloadBlob(new Blob([text], { type: "application/vnd.excalidraw+json" }), name);
        return;
      }
      if (!api) return;
      const elements = api.getSceneElements() as readonly NonDeletedExcalidrawElement[];
      const appState = { ...api.getAppState(), exportBackground: true, exportWithDarkMode: night };
      const files = api.getFiles();
      const blob =
        kind === "png"
          ? await exportToBlob({ elements, appState, files, exportPadding, mimeType: "image/png", getDimensions: (width: number, height: number) => ({ width: width * 2, height: height * 2, scale: 2 }) })
          : new Blob([new XMLSerializer().serializeToString(await exportToSvg({ elements, appState, files, exportPadding }))], { type: "image/svg+xml" });
      await downloadBlob(blob, name);
    } catch (error) {
      setNotice(diagram.id, { tone: "error", text: error instanceof Error && error.message !== "" ? error.message : whiteboardTexts.downloadFailed });
    }
  };

  return (
    <div className="whiteboard" data-panel={panel || undefined}>
      <div className="whiteboard-bar">
        <button type="button" aria-pressed={panel} onClick={() => setPanel(!panel)}>
          {whiteboardTexts.icons}
        </button>
        <span className="whiteboard-bar-gap" />
        <span className="diagram-muted">{whiteboardTexts.download}</span>
        {(["excalidraw", "png", "svg"] as const).map((kind) => (
          <button key={kind} type="button" data-download={kind} onClick={() => void download(kind)}>
            {whiteboardTexts.downloadAs(kind)}
          </button>
        ))}
      </div>
      <div className="whiteboard-body">
        {panel && <IconsPanel onAdd={addIcon} />}
        <div className="whiteboard-editor" ref={editorFrame}>
          <Excalidraw
            excalidrawAPI={setApi}
            initialData={{
              elements: opened.elements,
              appState: {
                ...opened.appState,
                currentItemRoughness: defaultStyle.roughness,
                currentItemRoundness: "round",
                currentItemStrokeColor: defaultStyle.strokeColor,
              },
              files: opened.files,
              scrollToContent: true,
            }}
            theme={night ? "dark" : "light"}
            onChange={onChange}
            UIOptions={{ canvasActions: { loadScene: false, saveToActiveFile: false, export: false, saveAsImage: false, toggleTheme: null } }}
            onLinkOpen={(element, event) => {
              event.preventDefault();
              const link = element.link ?? "";
              if (/^https?:\/\//i.test(link)) void openExternal(link);
            }}
          />
        </div>
      </div>
    </div>
  );
}
