// HTTP request settings: authorization, body mode, header, parameter and metadata rows, options,
// scripts and the time limit, with their defaults and their reader.
import { freshRowId } from "../ids";
import { objectOr, uniqueTexts } from "../json-values";
import { readRows, type KeyValueRow } from "../rows";
import { defaultAuthFields, readAuthFields, type AuthFields } from "./auth";
import { readShape } from "./shape";

export interface HttpSettings {
  auth: AuthFields;
  authMode: string;
  bodyMode: string;
  rawFormat: string;
  headers: KeyValueRow[];
  params: KeyValueRow[];
  metadata: KeyValueRow[];
  options: {
    followRedirects: boolean;
    resolveVariablesBeforeSend: boolean;
    saveResponseHistory: boolean;
    validateTlsCertificates: boolean;
  };
  scripts: { preRequest: string; postResponse: string; packages: string[]; snippets: string[] };
  timeoutMs: number;
  /** Present only when stored as a list; the records belong to the assertions module. */
  assertions?: unknown[];
}

function defaultContentTypeRow(): KeyValueRow {
  return { id: freshRowId(), key: "Content-Type", value: "application/json", description: "", enabled: true };
}

export function defaultHttpSettings(): HttpSettings {
  return {
    auth: defaultAuthFields("{{token}}"),
    authMode: "Inherit auth",
    bodyMode: "raw",
    rawFormat: "JSON",
    headers: [defaultContentTypeRow()],
    params: [],
    metadata: [],
    options: {
      followRedirects: true,
      resolveVariablesBeforeSend: true,
      saveResponseHistory: false,
      validateTlsCertificates: true,
    },
    scripts: { preRequest: "", postResponse: "", packages: [], snippets: [] },
    timeoutMs: 0,
  };
}

export function readHttpSettings(stored: unknown): HttpSettings {
  const source = objectOr(stored);
  const defaults = defaultHttpSettings();
  const http = readShape(defaults, source);
  http.auth = readAuthFields(source.auth, defaults.auth.bearerToken);
  // A missing headers list keeps the default Content-Type row; a stored one is taken as it is.
  http.headers = Array.isArray(source.headers) ? readRows(source.headers) : defaults.headers;
  http.params = readRows(source.params);
  http.metadata = readRows(source.metadata);
  const scripts = objectOr(source.scripts);
  http.scripts.packages = uniqueTexts(scripts.packages);
  http.scripts.snippets = uniqueTexts(scripts.snippets);
  if (Array.isArray(source.assertions)) http.assertions = source.assertions;
  return http;
}
