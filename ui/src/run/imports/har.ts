// HAR recordings: the API calls of a page load, without static assets, preflights and repeats,
// filed in folders by host and path. The HAR itself is kept so its options can be changed later.
import { isObject, type JsonObject } from "../../requests/model/json-values";
import {
  applyBody,
  baseName,
  bodyKindFor,
  collectionPayload,
  folderTree,
  formLinesOf,
  importedRequestSettings,
  importedRows,
  rawFormatFor,
  requestRecord,
  type RowInput,
} from "./build";
import { valueText } from "./own";
import { ImportError, type ExportRequest, type HarOptions } from "./records";
import type { CollectionRead, ReadContext } from "./reader";
import { harText } from "./strings";

const skippedResourceTypes = new Set([
  "image",
  "font",
  "stylesheet",
  "script",
  "media",
  "manifest",
  "texttrack",
  "ping",
  "preflight",
  "websocket",
]);
// Headers that belong to one transfer, not to the request.
const droppedHeaders = new Set(["content-length", "host", "connection", "accept-encoding"]);
const credentialHeaders = new Set(["cookie", "authorization", "proxy-authorization"]);

const maxNameLength = 80;
const cutNameLength = 77;

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

export function harOptions(options?: Partial<HarOptions>): HarOptions {
  return { keepDuplicates: options?.keepDuplicates === true, keepCredentials: options?.keepCredentials === true };
}

/** "{METHOD} {path and query}", cut to 77 characters and "…" when longer than 80. */
export function harRequestName(method: string, url: URL): string {
  const name = `${method} ${url.pathname}${url.search}`;
  return name.length > maxNameLength ? `${name.slice(0, cutNameLength)}…` : name;
}

interface Entry {
  method: string;
  url: URL;
  request: JsonObject;
  startedDateTime: string;
}

function headerRows(request: JsonObject, options: HarOptions, counts: { credentials: number }): RowInput[] {
  const rows: RowInput[] = [];
  for (const header of list(request.headers)) {
    if (!isObject(header) || typeof header.name !== "string") continue;
    const name = header.name.toLowerCase();
    if (name.startsWith(":") || droppedHeaders.has(name)) continue;
    if (credentialHeaders.has(name)) {
      counts.credentials += 1;
      if (!options.keepCredentials) continue;
    }
    rows.push({ key: header.name, value: valueText(header.value) });
  }
  return rows;
}

function contentTypeOf(request: JsonObject, postData: JsonObject): string {
  const mime = text(postData.mimeType);
  if (mime !== "") return mime;
  for (const header of list(request.headers)) {
    if (isObject(header) && text(header.name).toLowerCase() === "content-type") return valueText(header.value);
  }
  return "";
}

function paramLines(params: unknown[]): string {
  return params
    .filter(isObject)
    .map((param) => `${valueText(param.name)}=${param.fileName === undefined ? valueText(param.value) : `@${valueText(param.fileName)}`}`)
    .join("\n");
}

function readBody(request: JsonObject): { mode: "x-www-form-urlencoded" | "form-data" | "raw"; text: string; rawFormat: string } | null {
  if (!isObject(request.postData)) return null;
  const postData = request.postData;
  const type = contentTypeOf(request, postData);
  const params = list(postData.params);
  const bodyText = text(postData.text);
  switch (bodyKindFor(type)) {
    case "urlencoded":
      return { mode: "x-www-form-urlencoded", text: params.length > 0 ? paramLines(params) : formLinesOf(bodyText), rawFormat: "Text" };
    case "form-data":
      // A recorded multipart text with its boundary is replayed as it was; only fields become lines.
      if (params.length > 0) return { mode: "form-data", text: paramLines(params), rawFormat: "Text" };
      return { mode: "raw", text: bodyText, rawFormat: "Text" };
    default: {
      const content = bodyText !== "" ? bodyText : paramLines(params);
      return { mode: "raw", text: content, rawFormat: rawFormatFor(type, content) };
    }
  }
}

function creatorText(log: JsonObject): string {
  const creator = isObject(log.creator) ? log.creator : {};
  return `${text(creator.name)} ${text(creator.version)}`.trim();
}

export function readHar(value: unknown, context: ReadContext): CollectionRead {
  if (!isObject(value) || !isObject(value.log) || !Array.isArray(value.log.entries)) throw new ImportError(harText.notHar);
  const log = value.log;
  const options = harOptions(context.options.har);
  const warnings: string[] = [];

  let skipped = 0;
  let repeated = 0;
  const seen = new Set<string>();
  const entries: Entry[] = [];
  for (const raw of list(log.entries)) {
    if (!isObject(raw) || !isObject(raw.request)) continue;
    let url: URL;
    try {
      url = new URL(text(raw.request.url));
    } catch {
      continue;
    }
    if (url.protocol !== "http:" && url.protocol !== "https:") continue;
    const method = (text(raw.request.method) || "GET").toUpperCase();
    if (skippedResourceTypes.has(text(raw._resourceType).toLowerCase()) || method === "OPTIONS") {
      skipped += 1;
      continue;
    }
    const key = `${method} ${url.href}`;
    if (seen.has(key) && !options.keepDuplicates) {
      repeated += 1;
      continue;
    }
    seen.add(key);
    entries.push({ method, url, request: raw.request, startedDateTime: text(raw.startedDateTime) });
  }
  if (entries.length === 0) throw new ImportError(harText.noRequests(context.file));

  const hosts = [...new Set(entries.map((entry) => entry.url.host))];
  const { folders, folder: folderFor, nextPosition } = folderTree("har-folder-");
  const requests: ExportRequest[] = [];
  const counts = { credentials: 0 };
  for (const entry of entries) {
    let parentId = hosts.length > 1 ? folderFor("", entry.url.host) : "";
    const segments = entry.url.pathname.split("/").filter((segment) => segment !== "");
    for (const segment of segments.slice(0, -1)) parentId = folderFor(parentId, safeDecode(segment));

    const settings = importedRequestSettings();
    settings.http.headers = importedRows("header", headerRows(entry.request, options, counts));
    const body = readBody(entry.request);
    if (body !== null) applyBody(settings, body.mode, body.text, body.rawFormat);
    requests.push(
      requestRecord({
        name: harRequestName(entry.method, entry.url),
        folderId: parentId,
        sortOrder: nextPosition(parentId),
        method: entry.method,
        url: entry.url.href,
        body: body?.text ?? "",
        docsMarkdown: harText.recorded(entry.startedDateTime),
        settings,
      }),
    );
  }

  if (skipped > 0) warnings.push(harText.skipped(skipped));
  if (repeated > 0) warnings.push(harText.repeated(repeated));
  if (counts.credentials > 0) {
    warnings.push(options.keepCredentials ? harText.credentialsKept : harText.credentialsLeftOut(counts.credentials));
  }
  warnings.push(harText.noResponseBodies);

  const creator = creatorText(log);
  const fileName = context.fileName === "" ? "" : baseName(context.fileName, [".har"]);
  const description =
    (context.fileName === "" ? "" : harText.importedFrom(context.fileName)) +
    (creator === "" ? "" : harText.recordedWith(creator));
  const payload = collectionPayload(
    context.now,
    { name: hosts.length === 1 ? hosts[0] : fileName || harText.defaultCollectionName, description: description.trim() },
    folders,
    requests,
  );
  return { payload, warnings, har: { value, fileName: context.fileName, options } };
}

function safeDecode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

