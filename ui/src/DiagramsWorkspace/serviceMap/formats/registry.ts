// The converters per format, and the three operations callers use: export a map, detect a file's
// format and open a file. A format whose converter is added later plugs into `converters`.
import { writeServiceMap } from "../writer";
import { readServiceMap, type ReadResult } from "../reader";
import { defaultMapName, ServiceMapError, type ServiceMap } from "../model";
import { formatText } from "../strings";
import { exportD2 } from "./d2";
import { exportDot } from "./dot";
import { exportDrawio, importDrawio } from "./drawio";
import { exportExcalidraw, importExcalidraw } from "./excalidraw";
import { exportMermaid, importMermaid } from "./mermaid";
import { exportPlantUml } from "./plantuml";
import { exportStructurizr } from "./structurizr";
import { exportSvg } from "./svg";
import { exportFileName, mapFormat, mapFormats, type FormatId } from "./table";

export interface Converter {
  import?: (text: string) => ReadResult;
  export?: (map: ServiceMap) => string;
}

export const converters: Partial<Record<FormatId, Converter>> = {
  quelvar: { import: readServiceMap, export: writeServiceMap },
  excalidraw: { import: importExcalidraw, export: exportExcalidraw },
  drawio: { import: importDrawio, export: exportDrawio },
  mermaid: { import: importMermaid, export: exportMermaid },
  dot: { export: exportDot },
  plantuml: { export: exportPlantUml },
  d2: { export: exportD2 },
  structurizr: { export: exportStructurizr },
  svg: { export: exportSvg },
};

export interface ExportedFile {
  fileName: string;
  mime: string;
  content: string;
}

export function exportMap(map: ServiceMap, formatId: string): ExportedFile {
  const format = mapFormat(formatId);
  if (format === undefined || !format.canExport) throw new ServiceMapError(formatText.unknownFormat(formatId));
  const write = converters[format.id]?.export;
  if (write === undefined) throw new ServiceMapError(formatText.notAvailable(format.label));
  return { fileName: exportFileName(map.name, format.id), mime: format.mime, content: write(map) };
}

const nameRules: readonly [string, FormatId][] = [
  [".quelvar-map.json", "quelvar"],
  [".excalidraw", "excalidraw"],
  [".drawio", "drawio"],
  [".drawio.xml", "drawio"],
  [".mmd", "mermaid"],
  [".mermaid", "mermaid"],
];

/** The format of a file by its name, else by how its text starts; null when neither tells. */
export function detectFormat(fileName: string, text: string): FormatId | null {
  const name = fileName.toLowerCase();
  const byName = nameRules.find(([ending]) => name.endsWith(ending));
  if (byName !== undefined) return byName[1];
  const head = text.trimStart().slice(0, 2000);
  if (head.startsWith("{")) {
    if (/"type"\s*:\s*"excalidraw/.test(head)) return "excalidraw";
    return /"nodes"\s*:/.test(head) ? "quelvar" : null;
  }
  if (head.startsWith("<")) return /<(mxfile|mxGraphModel)[\s>/]/.test(head) ? "drawio" : null;
  if (/^(```\s*mermaid[^\n]*\n\s*)?(flowchart|graph)\b/i.test(head)) return "mermaid";
  return null;
}

// One of these is taken off the file name to name the map; longer endings first.
const nameEndings = [".quelvar-map.json", ".excalidraw", ".drawio.xml", ".drawio", ".mmd", ".mermaid", ".json", ".xml", ".md"];

function mapNameFrom(fileName: string): string {
  const lower = fileName.toLowerCase();
  const ending = nameEndings.find((end) => lower.endsWith(end));
  return (ending === undefined ? fileName : fileName.slice(0, -ending.length)).trim();
}

export interface OpenedFile extends ReadResult {
  format: FormatId;
}

/** A file opened as a map, named after the file; fails with a ServiceMapError. */
export function openMapFile(fileName: string, text: string): OpenedFile {
  const format = detectFormat(fileName, text);
  if (format === null) {
    const extensions = mapFormats.filter((entry) => entry.canImport).map((entry) => entry.extension);
    throw new ServiceMapError(formatText.cannotOpen(fileName, extensions));
  }
  const read = converters[format]?.import;
  if (read === undefined) throw new ServiceMapError(formatText.notAvailable(mapFormat(format)!.label));
  const { map, warnings } = read(text);
  const name = mapNameFrom(fileName);
  const renamed = name !== "" && (format !== "quelvar" || map.name === defaultMapName);
  return { format, map: renamed ? { ...map, name } : map, warnings };
}
