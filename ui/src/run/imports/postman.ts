// Postman collections (v2.0 and v2.1) and environments: folders, requests with their URL, headers,
// body, auth, scripts and saved responses, and the collection's and folders' variables and auth.
import { normalizeExamples, type RequestSettings, type ScopeSettings } from "../../requests/model";
import { isObject, type JsonObject } from "../../requests/model/json-values";
import {
  applyBody,
  applyRequestAuth,
  applyScopeAuth,
  collectionPayload,
  folderRecord,
  importedRequestSettings,
  importedRows,
  importedScopeSettings,
  requestRecord,
  type AuthChoice,
  type RowInput,
} from "./build";
import { valueText } from "./own";
import { ImportError, type ExportEnvironment, type ExportFolder, type ExportRequest, type ExportVariable } from "./records";
import type { CollectionRead, EnvironmentRead, ReadContext } from "./reader";
import { itemText, postmanText } from "./strings";

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/** A description is text, or an object holding it as `content`. */
function descriptionText(value: unknown): string {
  if (typeof value === "string") return value;
  return isObject(value) ? text(value.content) : "";
}

interface Scripts {
  preRequest: string;
  test: string;
  others: boolean;
}

/** The enabled "prerequest" and "test" events, each kind's scripts joined by a line break. */
function readEvents(events: unknown): Scripts {
  const pre: string[] = [];
  const test: string[] = [];
  let others = false;
  for (const event of list(events)) {
    if (!isObject(event) || event.disabled === true) continue;
    const script = isObject(event.script) ? event.script : {};
    const exec = Array.isArray(script.exec) ? script.exec.map(valueText).join("\n") : text(script.exec);
    if (event.listen === "prerequest") pre.push(exec);
    else if (event.listen === "test") test.push(exec);
    else others = true;
  }
  return { preRequest: pre.join("\n"), test: test.join("\n"), others };
}

/**
 * An auth object's values by key: a list of {key, value} in v2.1, an object in v2.0. Built as a Map,
 * so keys from the file are never properties.
 */
function authValues(auth: JsonObject, type: string): Map<string, string> {
  const values = new Map<string, string>();
  const raw = auth[type];
  if (Array.isArray(raw)) {
    for (const entry of raw) if (isObject(entry) && typeof entry.key === "string") values.set(entry.key, valueText(entry.value));
  } else if (isObject(raw)) {
    for (const [key, value] of Object.entries(raw)) values.set(key, valueText(value));
  }
  return values;
}

/** The auth a Postman item sets; null leaves it as Inherit auth. */
function readAuth(auth: unknown, item: string, warnings: string[]): AuthChoice | null {
  if (!isObject(auth)) return null;
  const type = text(auth.type);
  const values = authValues(auth, type);
  const get = (key: string) => values.get(key);
  switch (type) {
    case "":
      return null;
    case "noauth":
      return { mode: "No auth" };
    case "bearer":
      return { mode: "Bearer token", fields: { bearerToken: get("token") } };
    case "jwt":
      return { mode: "JWT Bearer", fields: { bearerToken: get("token") } };
    case "basic":
      return { mode: "Basic auth", fields: { basicUsername: get("username"), basicPassword: get("password") } };
    case "apikey":
      return {
        mode: "API key",
        fields: { apiKeyName: get("key"), apiKeyValue: get("value"), apiKeyPlacement: get("in") === "query" ? "query" : "header" },
      };
    case "awsv4":
      return {
        mode: "AWS signature",
        fields: {
          awsAccessKeyId: get("accessKey"),
          awsSecretAccessKey: get("secretKey"),
          awsSessionToken: get("sessionToken"),
          awsRegion: get("region") || "us-east-1",
          awsService: get("service") || undefined,
        },
      };
    case "oauth2": {
      const token = get("accessToken") ?? "";
      if (token.trim() === "") {
        warnings.push(postmanText.oauthWithoutToken(item));
        return { mode: "OAuth 2.0" };
      }
      return { mode: "OAuth 2.0", fields: { bearerToken: token } };
    }
    default:
      warnings.push(postmanText.authUnsupported(item, type));
      return null;
  }
}

/** Variables, auth and scripts of the collection or a folder. */
function readScope(source: JsonObject, item: string, warnings: string[], isCollection: boolean): ScopeSettings {
  const settings = importedScopeSettings();
  for (const variable of list(source.variable)) {
    if (!isObject(variable) || variable.disabled === true) continue;
    const key = text(variable.key);
    if (key.trim() !== "") settings.variables[key] = valueText(variable.value);
  }
  const auth = readAuth(source.auth, item, warnings);
  if (auth !== null) applyScopeAuth(settings, auth);
  const scripts = readEvents(source.event);
  settings.scripts.http = { preRequest: scripts.preRequest, postResponse: scripts.test };
  settings.scripts.graphql = { beforeQuery: scripts.preRequest, afterResponse: scripts.test };
  if (scripts.others) warnings.push(isCollection ? postmanText.collectionOtherScripts : postmanText.otherScripts(item));
  return settings;
}

const pathVariable = /\/:([^/?#]+)/g;

/** Each ":name" path segment becomes its value, or "{{name}}" when it has none. */
function withPathVariables(url: string, variables: unknown): string {
  const values = new Map<string, string>();
  for (const variable of list(variables)) {
    if (!isObject(variable)) continue;
    const key = text(variable.key) || text(variable.id);
    if (key !== "") values.set(key, valueText(variable.value));
  }
  const cut = url.search(/[?#]/);
  const path = cut < 0 ? url : url.slice(0, cut);
  const rest = cut < 0 ? "" : url.slice(cut);
  return path.replace(pathVariable, (_, name: string) => `/${values.get(name) || `{{${name}}}`}`) + rest;
}

function pathPart(value: unknown): string {
  return isObject(value) ? valueText(value.value) : valueText(value);
}

/** A URL from `raw`, else from its parts with the enabled query pairs only. */
function urlOf(url: unknown): string {
  if (typeof url === "string") return withPathVariables(url, []);
  if (!isObject(url)) return "";
  let built = text(url.raw);
  if (built === "") {
    const protocol = text(url.protocol);
    const host = Array.isArray(url.host) ? url.host.map(valueText).join(".") : valueText(url.host);
    const port = valueText(url.port);
    const path = Array.isArray(url.path) ? url.path.map(pathPart).join("/") : valueText(url.path).replace(/^\//, "");
    const query = list(url.query)
      .filter((pair): pair is JsonObject => isObject(pair) && pair.disabled !== true && typeof pair.key === "string")
      .map((pair) => (pair.value === null || pair.value === undefined ? text(pair.key) : `${text(pair.key)}=${valueText(pair.value)}`));
    built =
      (protocol === "" ? "" : `${protocol}://`) +
      host +
      (port === "" ? "" : `:${port}`) +
      (path === "" ? "" : `/${path}`) +
      (query.length === 0 ? "" : `?${query.join("&")}`);
  }
  return withPathVariables(built, url.variable);
}

/** Key-value entries (query pairs, headers), disabled ones kept disabled, descriptions kept. */
function pairRows(entries: unknown): RowInput[] {
  return list(entries)
    .filter((entry): entry is JsonObject => isObject(entry) && typeof entry.key === "string")
    .map((entry) => ({
      key: text(entry.key),
      value: valueText(entry.value),
      description: descriptionText(entry.description),
      enabled: entry.disabled !== true,
    }));
}

function paramRows(url: unknown): RowInput[] {
  return isObject(url) ? pairRows(url.query) : [];
}

function headerRows(header: unknown): RowInput[] {
  if (typeof header === "string") {
    // v2.0 allows the header block as one text.
    return header
      .split(/\r?\n/)
      .filter((line) => line.includes(":"))
      .map((line) => ({ key: line.slice(0, line.indexOf(":")).trim(), value: line.slice(line.indexOf(":") + 1).trim() }));
  }
  return pairRows(header);
}

type Body =
  | { kind: "none" }
  | { kind: "http"; mode: "raw" | "x-www-form-urlencoded" | "form-data"; text: string; rawFormat?: string }
  | { kind: "graphql"; query: string; variables: string };

const rawLanguages: Record<string, string> = { json: "JSON", xml: "XML", html: "HTML" };

function fileSource(src: unknown): string {
  return Array.isArray(src) ? src.map(valueText).join(", ") : valueText(src);
}

function formLines(entries: unknown, item: string, warnings: string[], files: boolean): string {
  const lines: string[] = [];
  for (const entry of list(entries)) {
    if (!isObject(entry) || typeof entry.key !== "string") continue;
    if (entry.disabled === true) {
      warnings.push(postmanText.disabledFormField(item, entry.key));
      continue;
    }
    if (files && entry.type === "file") {
      const src = fileSource(entry.src);
      warnings.push(postmanText.formFile(item, entry.key, src));
      lines.push(`${entry.key}=@${src}`);
    } else {
      lines.push(`${entry.key}=${valueText(entry.value)}`);
    }
  }
  return lines.join("\n");
}

function readBody(body: unknown, item: string, warnings: string[]): Body {
  if (!isObject(body) || body.disabled === true) return { kind: "none" };
  const mode = text(body.mode);
  switch (mode) {
    case "":
      return { kind: "none" };
    case "raw": {
      const raw = valueText(body.raw);
      const options = isObject(body.options) && isObject(body.options.raw) ? body.options.raw : {};
      const language = text(options.language).toLowerCase();
      const rawFormat = rawLanguages[language] ?? (language === "" && /^\s*[[{]/.test(raw) ? "JSON" : "Text");
      return raw === "" ? { kind: "none" } : { kind: "http", mode: "raw", text: raw, rawFormat };
    }
    case "urlencoded":
      return { kind: "http", mode: "x-www-form-urlencoded", text: formLines(body.urlencoded, item, warnings, false) };
    case "formdata":
      return { kind: "http", mode: "form-data", text: formLines(body.formdata, item, warnings, true) };
    case "graphql": {
      const graphql = isObject(body.graphql) ? body.graphql : {};
      const variables = graphql.variables;
      return {
        kind: "graphql",
        query: valueText(graphql.query),
        variables: typeof variables === "string" || variables === undefined || variables === null ? valueText(variables) : JSON.stringify(variables, null, 2),
      };
    }
    case "file":
      warnings.push(postmanText.bodyFile(item, fileSource(isObject(body.file) ? body.file.src : undefined)));
      return { kind: "none" };
    default:
      warnings.push(postmanText.bodyMode(item, mode));
      return { kind: "none" };
  }
}

function readExamples(responses: unknown, item: string, warnings: string[]) {
  const inputs = list(responses)
    .filter(isObject)
    .map((response) => {
      const code = typeof response.code === "number" ? response.code : undefined;
      const fallbackName = `${code ?? 200} ${text(response.status)}`.trim();
      return {
        name: text(response.name).trim() === "" ? fallbackName : text(response.name),
        statusCode: code ?? 200,
        headers: headerRows(response.header)
          .filter((row) => row.enabled !== false)
          .map((row) => ({ name: row.key, value: row.value ?? "" })),
        body: valueText(response.body),
      };
    });
  return normalizeExamples(inputs, item, warnings);
}

function setScripts(settings: RequestSettings, graphql: boolean, scripts: Scripts): void {
  if (graphql) settings.graphql.scripts = { beforeQuery: scripts.preRequest, afterResponse: scripts.test };
  else settings.http.scripts = { ...settings.http.scripts, preRequest: scripts.preRequest, postResponse: scripts.test };
}

function readRequest(source: JsonObject, folderId: string, sortOrder: number, warnings: string[]): ExportRequest {
  const name = text(source.name) === "" ? postmanText.defaultRequestName : text(source.name);
  const item = itemText.request(name);
  const request = typeof source.request === "string" ? { url: source.request } : isObject(source.request) ? source.request : {};
  const settings = importedRequestSettings();
  let method = text(request.method).toUpperCase() || "GET";
  const url = urlOf(request.url);
  settings.http.params = importedRows("param", paramRows(request.url));
  settings.http.headers = importedRows("header", headerRows(request.header));
  const auth = readAuth(request.auth, item, warnings);
  if (auth !== null) applyRequestAuth(settings, auth);
  const behaviour = isObject(source.protocolProfileBehavior) ? source.protocolProfileBehavior : {};
  if (behaviour.followRedirects === false) settings.http.options.followRedirects = false;

  const body = readBody(request.body, item, warnings);
  let bodyText = "";
  if (body.kind === "http") {
    applyBody(settings, body.mode, body.text, body.rawFormat);
    bodyText = body.text;
  } else if (body.kind === "graphql") {
    if (method === "GET") method = "POST";
    settings.graphql.variablesJson = body.variables;
    bodyText = body.query;
  }
  const scripts = readEvents(source.event);
  setScripts(settings, body.kind === "graphql", scripts);
  if (scripts.others) warnings.push(postmanText.otherScripts(item));

  return requestRecord({
    name,
    folderId,
    sortOrder,
    method,
    protocol: body.kind === "graphql" ? "GraphQL" : "HTTP",
    url,
    body: bodyText,
    docsMarkdown: descriptionText(request.description),
    settings,
    examples: readExamples(source.response, item, warnings),
  });
}

export function readPostmanCollection(value: unknown, context: ReadContext): CollectionRead {
  if (!isObject(value) || !isObject(value.info) || !Array.isArray(value.item)) throw new ImportError(postmanText.notCollection);
  const schema = text(value.info.schema);
  if (schema !== "" && !/v2\.[01]\b/.test(schema)) throw new ImportError(postmanText.notCollection);
  const info = value.info;
  const warnings: string[] = [];
  const folders: ExportFolder[] = [];
  const requests: ExportRequest[] = [];
  const collectionSettings = readScope(value, itemText.collection, warnings, true);

  const walk = (items: unknown[], parentId: string, path: readonly string[]) => {
    items.forEach((entry, position) => {
      if (!isObject(entry)) return;
      if (Array.isArray(entry.item)) {
        const id = `pm-folder-${folders.length + 1}`;
        const name = text(entry.name) === "" ? postmanText.defaultFolderName : text(entry.name);
        const folderPath = [...path, name];
        const folder = folderRecord(id, name, parentId, position, readScope(entry, itemText.folder(folderPath), warnings, false));
        folders.push(folder);
        walk(entry.item, id, folderPath);
      } else {
        requests.push(readRequest(entry, parentId, position, warnings));
      }
    });
  };
  walk(value.item, "", []);

  const payload = collectionPayload(
    context.now,
    {
      name: text(info.name) === "" ? postmanText.defaultCollectionName : text(info.name),
      description: descriptionText(info.description),
      settings: collectionSettings,
    },
    folders,
    requests,
  );
  return { payload, warnings };
}

export function readPostmanEnvironment(value: unknown): EnvironmentRead {
  const source = isObject(value) ? value : {};
  const variables: ExportVariable[] = [];
  for (const entry of list(source.values)) {
    if (!isObject(entry) || entry.enabled === false) continue;
    const key = text(entry.key);
    if (key.trim() === "") continue;
    variables.push({ key, value: valueText(entry.value), isSecret: entry.type === "secret" });
  }
  const environment: ExportEnvironment = {
    name: text(source.name).trim() === "" ? postmanText.defaultEnvironmentName : text(source.name),
    variables,
  };
  return { environments: [environment] };
}
