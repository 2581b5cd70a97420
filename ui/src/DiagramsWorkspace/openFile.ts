// Opening a diagram file as a new service map: the size limit before anything is read, strict
// UTF-8, the converters, and the message that says what was opened.
import { mapFormat, openMapFile, type OpenedFile } from "./serviceMap";
import { openFileTexts } from "./strings";

export const maxFileBytes = 5 * 1024 * 1024;

export class OpenFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "OpenFileError";
  }
}

export interface OpenedMap extends OpenedFile {
  /** "Opened shop.drawio (draw.io / diagrams.net): 3 nodes, 2 connections." */
  message: string;
}

/** Reads and converts a chosen file; fails with the message the user sees. */
export async function openMapFromFile(file: Pick<File, "name" | "size" | "arrayBuffer">): Promise<OpenedMap> {
  if (file.size > maxFileBytes) throw new OpenFileError(openFileTexts.tooLarge);
  let text: string;
  try {
    // Strict, so a file in another encoding is refused instead of read with characters lost.
    text = new TextDecoder("utf-8", { fatal: true }).decode(await file.arrayBuffer());
  } catch {
    throw new OpenFileError(openFileTexts.notText(file.name));
  }
  let opened: OpenedFile;
  try {
    opened = openMapFile(file.name, text);
  } catch (error) {
    throw new OpenFileError(error instanceof Error && error.message !== "" ? error.message : openFileTexts.failed);
  }
  const format = mapFormat(opened.format)?.label ?? opened.format;
  return { ...opened, message: openFileTexts.opened(file.name, format, opened.map.nodes.length, opened.map.edges.length) };
}
