// Preparation before the pre-request scripts: the method, the URL with its parameters, the header
// templates with the authorization's headers, and dynamic variables drawn once so that scripts and
// the sent request see the same values.
import { basicAuthorization, bearerAuthorization } from "../../requests/auth/headers";
import { apiKeyParamDescription } from "../../requests/auth/strings";
import { appendQuery } from "../../requests/auth/form";
import { applyParamsToUrl, encodeKeepingReferences, rowIsActive, type ProtocolLabel } from "../../requests/model";
import type { ScriptableRequest } from "../scripts";
import { generateDynamicOnly, resolveTemplates, type VariableMap } from "../templates";
import type { RandomSource } from "../templates/random";
import type { EffectiveSettings } from "./settings";

/** The stored request's parts that preparation reads beside its settings. */
export interface StoredRequestParts {
  method: string;
  url: string;
  body: string;
  protocol: ProtocolLabel;
}

export interface HeaderTemplate {
  name: string;
  template: string;
}

export interface PreparedRequest extends ScriptableRequest {
  /** One per header, in the same order: the text each value was resolved from. */
  headerTemplates: HeaderTemplate[];
}

export interface PrepareInput {
  request: StoredRequestParts;
  effective: EffectiveSettings;
  variables: VariableMap;
  random?: RandomSource;
}

export const apiKeyQueryParamId = "auth-api-key-query";

export interface QueryParam {
  id: string;
  description: string;
  key: string;
  value: string;
}

const blank = (text: string) => text.trim() === "";

export function normalMethod(method: string): string {
  const upper = method.trim().toUpperCase();
  return upper === "" ? "GET" : upper;
}

export function carriesBody(method: string, bodyMode: string): boolean {
  return method !== "GET" && method !== "HEAD" && bodyMode !== "none";
}

/** The parameter an API key placed in the query adds after the request's own. */
export function apiKeyQueryParam(effective: EffectiveSettings): QueryParam | undefined {
  const { mode, fields } = effective.authorization;
  if (mode !== "API key" || fields.apiKeyPlacement !== "query" || blank(fields.apiKeyName)) return undefined;
  return { id: apiKeyQueryParamId, description: apiKeyParamDescription, key: fields.apiKeyName.trim(), value: fields.apiKeyValue };
}

/** The authorization's header templates; Basic is built from the resolved user and password. */
export function authHeaderTemplates(effective: EffectiveSettings, resolve: (text: string) => string): HeaderTemplate[] {
  const { mode, fields } = effective.authorization;
  switch (mode) {
    case "Basic auth": {
      // NTLM sends its Basic form only when a 401 asks for it, so it adds no header here.
      const [user, password] = [resolve(fields.basicUsername), resolve(fields.basicPassword)];
      return blank(user) && blank(password) ? [] : [{ name: "Authorization", template: basicAuthorization(user, password) }];
    }
    case "Bearer token":
    case "JWT Bearer":
    case "OAuth 2.0":
      // Kept a template, so a token a pre-request script sets is the one sent.
      return blank(fields.bearerToken) ? [] : [{ name: "Authorization", template: bearerAuthorization(fields.bearerToken) }];
    case "API key":
      if (fields.apiKeyPlacement === "query" || blank(fields.apiKeyName)) return [];
      return [{ name: fields.apiKeyName.trim(), template: fields.apiKeyValue }];
    default:
      return [];
  }
}

export function prepareRequest({ request, effective, variables, random }: PrepareInput): PreparedRequest {
  const { http } = effective.settings;
  const method = normalMethod(request.method);
  const resolve = (text: string) => resolveTemplates(text, variables, random);
  const bodyMode = http.bodyMode;
  const bodyRaw = carriesBody(method, bodyMode) ? generateDynamicOnly(request.body, variables, random) : "";

  const own = http.headers.filter(rowIsActive).map((row) => ({ name: row.key.trim(), template: row.value }));
  const headerTemplates = [...own, ...authHeaderTemplates(effective, resolve)].map((h) => ({
    name: h.name,
    template: generateDynamicOnly(h.template, variables, random),
  }));
  const headers = headerTemplates.map((h) => ({ name: h.name, value: resolveTemplates(h.template, variables) }));

  // The editor keeps the URL's query and the parameter rows in step; writing the rows into the query
  // (instead of after it) sends each parameter once.
  let url = resolve(applyParamsToUrl(request.url, http.params));
  const apiKey = apiKeyQueryParam(effective);
  if (apiKey) url = appendQuery(url, `${encodeKeepingReferences(resolve(apiKey.key))}=${encodeKeepingReferences(resolve(apiKey.value))}`);

  return { bodyMode, bodyRaw, headerTemplates, headers, method, url };
}
