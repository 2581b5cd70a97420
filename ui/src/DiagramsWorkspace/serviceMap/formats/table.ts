// The diagram file formats a service map is opened from and saved as, and the export file name.
import { slug } from "../../../CollectionsWorkspace/routes";

export type FormatId = "quelvar" | "excalidraw" | "drawio" | "mermaid" | "dot" | "plantuml" | "d2" | "structurizr" | "svg";

export interface MapFormat {
  id: FormatId;
  label: string;
  extension: string;
  /** Other endings that files of the format have. */
  also: readonly string[];
  mime: string;
  canImport: boolean;
  canExport: boolean;
}

export const mapFormats: readonly MapFormat[] = [
  { id: "quelvar", label: "Quelvar map (JSON)", extension: ".quelvar-map.json", also: [".json"], mime: "application/json", canImport: true, canExport: true },
  { id: "excalidraw", label: "Excalidraw", extension: ".excalidraw", also: [], mime: "application/vnd.excalidraw+json", canImport: true, canExport: true },
  { id: "drawio", label: "draw.io / diagrams.net", extension: ".drawio", also: [".drawio.xml", ".xml"], mime: "application/vnd.jgraph.mxfile", canImport: true, canExport: true },
  { id: "mermaid", label: "Mermaid flowchart", extension: ".mmd", also: [".mermaid", ".md"], mime: "text/vnd.mermaid", canImport: true, canExport: true },
  { id: "dot", label: "Graphviz DOT", extension: ".dot", also: [".gv"], mime: "text/vnd.graphviz", canImport: false, canExport: true },
  { id: "plantuml", label: "PlantUML", extension: ".puml", also: [".plantuml"], mime: "text/plain", canImport: false, canExport: true },
  { id: "d2", label: "D2", extension: ".d2", also: [], mime: "text/plain", canImport: false, canExport: true },
  { id: "structurizr", label: "Structurizr DSL (C4)", extension: ".dsl", also: [], mime: "text/plain", canImport: false, canExport: true },
  { id: "svg", label: "SVG image", extension: ".svg", also: [], mime: "image/svg+xml", canImport: false, canExport: true },
];

export function mapFormat(id: string): MapFormat | undefined {
  return mapFormats.find((format) => format.id === id);
}

/** The map name as a file name: the routes' slug rule, "service-map" when nothing is left. */
export function exportBaseName(mapName: string): string {
  return slug(mapName) || "service-map";
}

/** The base name and the format's extension; an id outside the table has none. */
export function exportFileName(mapName: string, formatId: FormatId): string {
  return exportBaseName(mapName) + (mapFormat(formatId)?.extension ?? "");
}
