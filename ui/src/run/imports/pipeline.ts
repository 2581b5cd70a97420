// The import pipeline: one file (text, name, optional bytes) to an import result. Archives first,
// then size, then the text formats chosen by name or content, then the parsed formats by shape.
import { isObject } from "../../requests/model/json-values";
import { parseStructuredText } from "../../support/structuredText";
import { utf8Length } from "../../support/utf8";
import { readCurl, holdsCurlCommand } from "./curl";
import { detectFormat } from "./detect";
import { readHar } from "./har";
import { readHttpFile } from "./httpFile";
import {
  ImportError,
  maxImportBytes,
  type CollectionExport,
  type CollectionFormat,
  type CollectionImport,
  type EnvironmentFormat,
  type HarOptions,
  type ImportOptions,
  type ImportResult,
} from "./records";
import type { CollectionRead, ReadContext } from "./reader";
import { unwrap } from "./shapes";
import { pipelineText } from "./strings";

function startsAsZip(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4;
}

function startsAsWebPage(text: string): boolean {
  return /^<(!doctype html|html|head|body)/i.test(text);
}

const scriptKeys = new Set(["preRequest", "postResponse", "beforeQuery", "afterResponse"]);
const scriptSearchDepth = 5;

/** Distinct non-blank script texts in every settings text of a payload. */
export function countScripts(payload: CollectionExport): number {
  const found = new Set<string>();
  const walk = (value: Record<string, unknown>, depth: number, underScripts: boolean) => {
    for (const [key, member] of Object.entries(value)) {
      const isScript = underScripts || key.toLowerCase().includes("script");
      if (typeof member === "string") {
        if ((isScript || scriptKeys.has(key)) && member.trim() !== "") found.add(member);
      } else if (isObject(member) && depth < scriptSearchDepth) {
        walk(member, depth + 1, isScript);
      }
    }
  };
  const texts = [payload.collection.settingsJson, ...payload.folders.map((f) => f.settingsJson), ...payload.requests.map((r) => r.settingsJson)];
  for (const text of texts) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (isObject(parsed)) walk(parsed, 1, false);
    } catch {
      // Settings that do not parse hold no scripts.
    }
  }
  return found.size;
}

function collectionResult(format: CollectionFormat, read: CollectionRead): CollectionImport {
  const result: CollectionImport = {
    kind: "collection",
    format,
    payload: read.payload,
    warnings: [...new Set(read.warnings)],
    scriptCount: countScripts(read.payload),
  };
  if (read.environments !== undefined && read.environments.length > 0) result.environments = read.environments;
  if (read.har !== undefined) result.har = read.har;
  return result;
}

function parseText(text: string, file: string): unknown {
  const read = parseStructuredText(text);
  if (!read.ok) throw new ImportError(pipelineText.notParsed(file, read.reason));
  return read.value;
}

/**
 * Reads one file into an import result. The first step that matches decides; failures are
 * `ImportError`s whose message is the text to show.
 */
export function importFile(text: string, fileName = "", bytes?: Uint8Array, options: ImportOptions = {}): ImportResult {
  const context: ReadContext = {
    file: fileName.trim() === "" ? pipelineText.theFile : fileName,
    fileName,
    options,
    now: options.now ?? new Date(),
  };
  const file = context.file;

  if (bytes !== undefined && startsAsZip(bytes)) throw new ImportError(pipelineText.zipNotYetReadable(file));
  if (bytes === undefined && text.startsWith("PK")) throw new ImportError(pipelineText.zipWithoutBytes(file));

  const body = text.replace(/^\uFEFF/, "").trim();
  if (body === "") throw new ImportError(pipelineText.empty(file));
  if (body.length > maxImportBytes || utf8Length(body) > maxImportBytes) throw new ImportError(pipelineText.tooLarge(file));

  const name = fileName.toLowerCase();
  if (name.endsWith(".http") || name.endsWith(".rest")) return collectionResult("http", readHttpFile(body, context));
  if (name.endsWith(".bru")) throw new ImportError(pipelineText.notYetReadable(file, "Bruno"));
  if (name.endsWith(".sh") || name.endsWith(".curl") || (!/^[[{<]/.test(body) && holdsCurlCommand(body))) {
    return collectionResult("curl", readCurl(body, context));
  }

  if (startsAsWebPage(body)) throw new ImportError(pipelineText.webPage);

  const value = unwrap(parseText(body, file));
  const rule = detectFormat(value);
  if (rule === undefined) throw new ImportError(pipelineText.unknownFormat(file));
  if (rule.reader === undefined) throw new ImportError(pipelineText.notYetReadable(file, rule.tool));
  if (rule.reader.kind === "environment") {
    const { environments } = rule.reader.read(value, context);
    return { kind: "environment", format: rule.format as EnvironmentFormat, environment: environments[0], environments };
  }
  return collectionResult(rule.format as CollectionFormat, rule.reader.read(value, context));
}

/** The kept recording read again with changed options; the import time stays. */
export function redoHar(result: CollectionImport, options: Partial<HarOptions>): CollectionImport {
  if (result.har === undefined) return result;
  const har = result.har;
  const context: ReadContext = {
    file: har.fileName.trim() === "" ? pipelineText.theFile : har.fileName,
    fileName: har.fileName,
    options: { har: { ...har.options, ...options } },
    now: new Date(result.payload.exportedAt),
  };
  return collectionResult("har", readHar(har.value, context));
}
