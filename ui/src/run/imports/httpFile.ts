// ".http" and ".rest" files of the REST Client and HTTP Client: requests between "###" lines, file
// variables, names, prompts, headers, bodies and the handler scripts before and after a request.
import type { RequestSettings } from "../../requests/model";
import {
  applyBody,
  baseName,
  bodyKindFor,
  collectionPayload,
  folderTree,
  formLinesOf,
  importedRequestSettings,
  importedRows,
  importedScopeSettings,
  pathOfUrl,
  rawFormatFor,
  requestRecord,
  type RowInput,
} from "./build";
import { ImportError, type ExportRequest } from "./records";
import type { CollectionRead, ReadContext } from "./reader";
import { httpFileText, itemText } from "./strings";

const methods = ["GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "TRACE", "CONNECT", "GRAPHQL"];
const requestLinePattern = new RegExp(`^(?:(${methods.join("|")})\\s+)?(.+?)(?:\\s+HTTP\\/[\\d.]+)?$`, "i");
const urlStart = /^(https?:\/\/|\{\{|\/|localhost)/i;
const comment = /^(#|\/\/)/;
const directive = (name: string) => new RegExp(`^(?:#|//)\\s*@${name}(?:\\s*=\\s*|\\s+)(.*)$`);
const nameDirective = directive("name");
const promptDirective = /^(?:#|\/\/)\s*@prompt\s+(\S+)\s*(.*)$/;
const collectionDirective = directive("quelvar-collection");
const folderDirective = directive("quelvar-folder");
const fileVariable = /^@([A-Za-z0-9_.$-]+)\s*=\s*(.*)$/;

interface Block {
  title: string;
  lines: string[];
}

function blocksOf(text: string): Block[] {
  const blocks: Block[] = [{ title: "", lines: [] }];
  for (const line of text.split(/\r?\n/)) {
    if (line.startsWith("###")) blocks.push({ title: line.replace(/^#+/, "").trim(), lines: [] });
    else blocks[blocks.length - 1].lines.push(line);
  }
  return blocks;
}

export function readRequestLine(line: string): { method: string; url: string } | null {
  const match = requestLinePattern.exec(line.trim());
  if (match === null) return null;
  const url = match[2].trim();
  if (!urlStart.test(url)) return null;
  return { method: (match[1] ?? "GET").toUpperCase(), url };
}

interface Parsed {
  name: string;
  folder: string;
  method: string;
  url: string;
  headers: RowInput[];
  body: string[];
  preRequest: string[];
  postResponse: string[];
  warnings: string[];
  prompts: { name: string; description: string }[];
}

/** A "{% … %}" script from the marker line on; returns the script and the index of its last line. */
function readScript(lines: readonly string[], start: number, warnings: string[]): [string, number] {
  const first = lines[start].slice(lines[start].indexOf("{%") + 2);
  const inline = first.indexOf("%}");
  if (inline >= 0) return [first.slice(0, inline).trim(), start];
  const parts = [first];
  for (let i = start + 1; i < lines.length; i += 1) {
    const close = lines[i].indexOf("%}");
    if (close >= 0) {
      parts.push(lines[i].slice(0, close));
      return [trimBlankLines(parts).join("\n"), i];
    }
    parts.push(lines[i]);
  }
  warnings.push(httpFileText.unclosedScript);
  return [trimBlankLines(parts).join("\n"), lines.length - 1];
}

function trimBlankLines(lines: readonly string[]): string[] {
  let start = 0;
  let end = lines.length;
  while (start < end && lines[start].trim() === "") start += 1;
  while (end > start && lines[end - 1].trim() === "") end -= 1;
  return lines.slice(start, end);
}

interface FileState {
  variables: Record<string, string>;
  collectionName: string;
}

/** One block's request, or null when it holds none (comments and variables only). */
function parseBlock(block: Block, state: FileState): Parsed | { skipped: string } | null {
  const lines = block.lines;
  const parsed: Parsed = {
    name: "",
    folder: "",
    method: "",
    url: "",
    headers: [],
    body: [],
    preRequest: [],
    postResponse: [],
    warnings: [],
    prompts: [],
  };
  let i = 0;
  let match: RegExpExecArray | null;
  for (; i < lines.length; i += 1) {
    const line = lines[i].trim();
    if (line === "") continue;
    if ((match = nameDirective.exec(line)) !== null) parsed.name = match[1].trim();
    else if ((match = promptDirective.exec(line)) !== null) parsed.prompts.push({ name: match[1], description: match[2].trim() });
    else if ((match = collectionDirective.exec(line)) !== null) state.collectionName = match[1].trim();
    else if ((match = folderDirective.exec(line)) !== null) parsed.folder = match[1].trim();
    else if (comment.test(line)) continue;
    else if ((match = fileVariable.exec(line)) !== null) state.variables[match[1]] = match[2].trim();
    else if (line.startsWith("<") && line.slice(1).trim().startsWith("{%")) {
      const [script, last] = readScript(lines, i, parsed.warnings);
      parsed.preRequest.push(script);
      i = last;
    } else if (/^<\s+\S/.test(line)) parsed.warnings.push(httpFileText.preRequestFile(line.slice(1).trim()));
    else {
      const request = readRequestLine(line);
      if (request === null) return { skipped: line };
      parsed.method = request.method;
      parsed.url = request.url;
      break;
    }
  }
  if (parsed.url === "") return null;

  // Continuation lines of the URL, then headers up to the first empty line.
  for (i += 1; i < lines.length && /^\s*[?&]/.test(lines[i]); i += 1) parsed.url += lines[i].trim();
  for (; i < lines.length; i += 1) {
    const line = lines[i].trim();
    if (line === "") {
      i += 1;
      break;
    }
    if (comment.test(line)) continue;
    const header = /^([^:\s][^:]*):\s*(.*)$/.exec(line);
    if (header === null || line.startsWith("<") || line.startsWith(">")) break;
    parsed.headers.push({ key: header[1].trim(), value: header[2] });
  }
  for (; i < lines.length; i += 1) {
    const raw = lines[i];
    const line = raw.trim();
    if (line.startsWith(">") && line.slice(1).trim().startsWith("{%")) {
      const [script, last] = readScript(lines, i, parsed.warnings);
      parsed.postResponse.push(script);
      i = last;
    } else if (line.startsWith("<") && line.slice(1).trim().startsWith("{%")) {
      const [script, last] = readScript(lines, i, parsed.warnings);
      parsed.preRequest.push(script);
      i = last;
    } else if (line.startsWith("<>")) {
      // A reference to a saved earlier response: nothing to import.
    } else if (/^>\s+\S/.test(line)) {
      parsed.warnings.push(httpFileText.responseHandlerFile(line.slice(1).trim()));
    } else if (/^<\s+\S/.test(line)) {
      parsed.warnings.push(httpFileText.bodyFile(line.slice(1).trim()));
    } else {
      parsed.body.push(raw);
    }
  }
  return parsed;
}

/** A GraphQL body: the query, and a JSON block after an empty line as the variables. */
function splitGraphql(body: string): { query: string; variables: string } {
  const paragraphs = body.split(/\n[ \t]*\n/);
  const last = paragraphs[paragraphs.length - 1].trim();
  if (paragraphs.length > 1 && last.startsWith("{")) {
    return { query: paragraphs.slice(0, -1).join("\n\n").trim(), variables: last };
  }
  return { query: body.trim(), variables: "" };
}

function setBody(settings: RequestSettings, headers: readonly RowInput[], body: string): string {
  const type = [...headers].reverse().find((header) => header.key.toLowerCase() === "content-type")?.value ?? "";
  switch (bodyKindFor(type)) {
    case "urlencoded": {
      const lines = formLinesOf(body);
      applyBody(settings, "x-www-form-urlencoded", lines);
      return lines;
    }
    case "form-data":
      // A multipart text with its boundary is sent as written.
      applyBody(settings, "raw", body, "Text");
      return body;
    default:
      applyBody(settings, "raw", body, rawFormatFor(type, body));
      return body;
  }
}

export function readHttpFile(text: string, context: ReadContext): CollectionRead {
  const state: FileState = { variables: importedScopeSettings().variables, collectionName: "" };
  const warnings: string[] = [];
  const requests: ExportRequest[] = [];
  const { folders, folder, nextPosition } = folderTree("http-folder-");
  /** A folder path "A / B" as nested folders; the id of the last one. */
  const folderFor = (path: string): string =>
    path
      .split(" / ")
      .map((part) => part.trim())
      .filter((part) => part !== "")
      .reduce((parentId, name) => folder(parentId, name), "");
  for (const block of blocksOf(text)) {
    const parsed = parseBlock(block, state);
    if (parsed === null) continue;
    if ("skipped" in parsed) {
      const label = block.title !== "" ? itemText.request(block.title) : null;
      const warning = httpFileText.notRequestLine(parsed.skipped);
      warnings.push(label === null ? warning.charAt(0).toUpperCase() + warning.slice(1) : `${label}: ${warning}`);
      continue;
    }
    const settings = importedRequestSettings();
    let method = parsed.method;
    let headers = parsed.headers;
    const typeHeader = headers.find((header) => header.key.toLowerCase() === "x-request-type");
    const graphql = method === "GRAPHQL" || (typeHeader !== undefined && (typeHeader.value ?? "").trim().toLowerCase() === "graphql");
    if (graphql) {
      method = "POST";
      headers = headers.filter((header) => header !== typeHeader);
    }
    const name = block.title || parsed.name || `${method} ${pathOfUrl(parsed.url)}`;
    const item = itemText.request(name);
    settings.http.headers = importedRows("header", headers);

    const bodyText = trimBlankLines(parsed.body).join("\n");
    let body = "";
    const preRequest = parsed.preRequest.join("\n");
    const postResponse = parsed.postResponse.join("\n");
    if (graphql) {
      const { query, variables } = splitGraphql(bodyText);
      body = query;
      settings.graphql.variablesJson = variables;
      settings.graphql.scripts = { beforeQuery: preRequest, afterResponse: postResponse };
    } else {
      body = setBody(settings, headers, bodyText);
      settings.http.scripts = { ...settings.http.scripts, preRequest, postResponse };
    }
    for (const prompt of parsed.prompts) {
      if (!(prompt.name in state.variables)) state.variables[prompt.name] = "";
      parsed.warnings.push(httpFileText.prompt(prompt.name, prompt.description));
    }
    const folderId = parsed.folder === "" ? "" : folderFor(parsed.folder);
    requests.push(
      requestRecord({
        name,
        folderId,
        sortOrder: nextPosition(folderId),
        method,
        protocol: graphql ? "GraphQL" : "HTTP",
        url: parsed.url,
        body,
        settings,
      }),
    );
    warnings.push(...parsed.warnings.map((warning) => `${item}: ${warning}`));
  }
  if (requests.length === 0) throw new ImportError(httpFileText.noRequests(context.file));

  const collection = importedScopeSettings();
  collection.variables = state.variables;
  const fileBase = context.fileName === "" ? "" : baseName(context.fileName, [".http", ".rest"]);
  const payload = collectionPayload(
    context.now,
    {
      name: state.collectionName || fileBase || httpFileText.defaultCollectionName,
      description: context.fileName === "" ? "" : httpFileText.importedFrom(context.fileName),
      settings: collection,
    },
    folders,
    requests,
  );
  return { payload, warnings };
}
