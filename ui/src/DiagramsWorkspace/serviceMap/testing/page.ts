// The browser tests' page for service maps: the exports beside the real Mermaid parser and the real
// Excalidraw package, the PNG export on a real canvas, and the XML parser wrapper. The test calls it
// through page.evaluate. Never part of the application's bundle.
import { convertToExcalidrawElements, restore, serializeAsJSON } from "@excalidraw/excalidraw";
import mermaid from "mermaid";
import { arrangeServiceMap } from "../layout";
import { type ServiceMap } from "../model";
import { exportExcalidraw, importExcalidraw } from "../formats/excalidraw";
import { mixedMap, shopMap } from "../formats/fixtures";
import { exportMapPng } from "../formats/png";
import { exportMap } from "../formats/registry";
import { exportSvg } from "../formats/svg";
import { parseXml } from "../formats/xml";

mermaid.initialize({ startOnLoad: false });

const maps: Record<string, ServiceMap> = { shop: shopMap, mixed: arrangeServiceMap(mixedMap) };

const failed = (error: unknown) => ({ ok: false, error: error instanceof Error ? error.message : String(error) });

async function parseExport(mapName: string, format: string) {
  const content = exportMap(maps[mapName], format).content;
  try {
    const result = await mermaid.parse(content);
    return { ok: true, diagramType: result.diagramType };
  } catch (error) {
    return failed(error);
  }
}

async function parseText(text: string) {
  try {
    await mermaid.parse(text);
    return { ok: true };
  } catch (error) {
    return failed(error);
  }
}

/** Our export through Excalidraw's own restore and serializer: what survives. */
function excalidrawRestored() {
  const exported = JSON.parse(exportExcalidraw(maps.mixed));
  const restored = restore(exported, null, null);
  const serialized = JSON.parse(serializeAsJSON(restored.elements, restored.appState, restored.files, "local"));
  const summary = (elements: Record<string, unknown>[]) =>
    elements.map((e) => ({
      id: e.id,
      type: e.type,
      startBinding: (e.startBinding as { elementId?: string } | null)?.elementId ?? null,
      endBinding: (e.endBinding as { elementId?: string } | null)?.elementId ?? null,
      bound: ((e.boundElements as { id: string }[] | null) ?? []).map((b) => b.id).sort(),
      containerId: e.containerId ?? null,
      customData: e.customData ?? null,
    }));
  return { exported: summary(exported.elements), serialized: summary(serialized.elements), reimported: importExcalidraw(JSON.stringify(serialized)) };
}

/** A scene built the way the editor builds one, imported as a map. */
function skeletonImport() {
  const elements = convertToExcalidrawElements([
    { type: "rectangle", id: "api", x: 0, y: 0, width: 160, height: 80, label: { text: "Orders API\nv2" } },
    { type: "ellipse", id: "db", x: 300, y: 0, width: 160, height: 80, label: { text: "Store" } },
    { type: "diamond", id: "bus", x: 300, y: 200, width: 160, height: 80, label: { text: "Events" } },
    { type: "arrow", x: 160, y: 40, width: 140, height: 0, start: { id: "api" }, end: { id: "db" }, label: { text: "sql: read" } },
    { type: "arrow", x: 160, y: 60, width: 140, height: 180, start: { id: "api" }, end: { id: "bus" }, strokeStyle: "dashed" },
    { type: "text", x: 0, y: 300, text: "a free note" },
  ]);
  const text = serializeAsJSON(elements, {}, {}, "local");
  return importExcalidraw(text);
}

async function png(mapName: string) {
  try {
    const file = await exportMapPng(maps[mapName]);
    const bytes = new Uint8Array(await file.blob.arrayBuffer());
    const view = new DataView(bytes.buffer);
    const svg = exportSvg(maps[mapName]);
    return {
      ok: true,
      fileName: file.fileName,
      type: file.blob.type,
      signature: Array.from(bytes.slice(1, 4), (b) => String.fromCharCode(b)).join(""),
      width: view.getUint32(16),
      height: view.getUint32(20),
      svgWidth: Number(/<svg[^>]*\swidth="([\d.]+)"/.exec(svg)![1]),
      svgHeight: Number(/<svg[^>]*\sheight="([\d.]+)"/.exec(svg)![1]),
    };
  } catch (error) {
    return failed(error);
  }
}

function xmlMessage(text: string) {
  try {
    parseXml(text);
    return { ok: true };
  } catch (error) {
    return failed(error);
  }
}

const hostileMap: ServiceMap = {
  version: 1,
  name: "Hostile",
  nodes: [{ id: "a", type: "service", label: '<script>alert(1)</script> & "x"', x: 0, y: 0, width: 400, height: 64 }],
  edges: [],
  groups: [],
};
maps.hostile = hostileMap;

Object.assign(window, { serviceMapPage: { parseExport, parseText, excalidrawRestored, skeletonImport, png, xmlMessage, ready: true } });
