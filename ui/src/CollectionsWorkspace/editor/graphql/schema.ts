// GraphQL schema tools: introspection of the request's endpoint with its headers, authorization
// and options, a schema file from a URL, and the one-line summary of a stored schema.
import { effectiveAuthorization, applyAuthorization, authorizedInput, authorizedSender } from "../../../requests/auth";
import { rowIsActive, type RequestDraft, type RequestSettings, type ScopeLink } from "../../../requests/model";
import type { Header, SendInput, Sender } from "../../../requests/roads";
import { resolveTemplates, type VariableMap } from "../../../run/templates";
import { fetchText, getInput, hasHeader, textBody } from "../fetching";
import { graphqlTexts } from "../strings";

export const introspectionQuery =
  "query QuelvarIntrospection { __schema { queryType { name } mutationType { name } subscriptionType { name } types { kind name description fields(includeDeprecated: true) { name description args { name description type { kind name ofType { kind name ofType { kind name } } } defaultValue } type { kind name ofType { kind name ofType { kind name } } } isDeprecated deprecationReason } inputFields { name description type { kind name ofType { kind name ofType { kind name } } } defaultValue } interfaces { kind name } enumValues(includeDeprecated: true) { name description isDeprecated deprecationReason } possibleTypes { kind name } } directives { name description locations args { name description type { kind name ofType { kind name } } defaultValue } } } }";

export const introspectionAccept = "application/graphql-response+json, application/json;q=0.9";
export const introspectionContentType = "application/json; charset=utf-8";
export const schemaFileAccept = "application/graphql, text/plain, application/json, */*";

function httpUrl(text: string, required: string, scheme: string): string {
  const url = text.trim();
  if (url === "") throw new Error(required);
  let protocol = "";
  try {
    protocol = new URL(url).protocol;
  } catch {
    protocol = "";
  }
  if (protocol !== "http:" && protocol !== "https:") throw new Error(scheme);
  return url;
}

function errorMessages(errors: unknown[]): string {
  return errors
    .map((e) => (typeof e === "object" && e !== null && typeof (e as { message?: unknown }).message === "string" ? (e as { message: string }).message : JSON.stringify(e)))
    .join("; ");
}

/** The schema as stored after introspection: the whole answer as two-space JSON. */
export async function introspect(draft: RequestDraft, settings: RequestSettings, chain: readonly ScopeLink[], vars: VariableMap, send: Sender): Promise<string> {
  const resolve = (text: string) => resolveTemplates(text, vars);
  const url = httpUrl(resolve(draft.url), graphqlTexts.endpointRequired, graphqlTexts.endpointScheme);
  const headers: Header[] = settings.http.headers.filter(rowIsActive).map((row) => ({ name: resolve(row.key.trim()), value: resolve(row.value) }));
  if (!hasHeader(headers, "Content-Type")) headers.push({ name: "Content-Type", value: introspectionContentType });
  if (!hasHeader(headers, "Accept")) headers.push({ name: "Accept", value: introspectionAccept });
  const authorization = effectiveAuthorization(settings.http.auth, settings.http.authMode, chain, settings.http.timeoutMs);
  const input: SendInput = {
    method: "POST",
    url,
    headers,
    body: textBody(JSON.stringify({ query: introspectionQuery })),
    timeoutMs: authorization.timeoutMs,
    disableRedirects: !settings.http.options.followRedirects,
    skipTlsVerification: !settings.http.options.validateTlsCertificates,
  };
  const applied = await applyAuthorization(authorization, input, { resolve, protocol: draft.protocol });
  const text = await fetchText(authorizedInput(input, applied), authorizedSender(send, applied), 300);
  let answer: unknown;
  try {
    answer = JSON.parse(text);
  } catch {
    throw new Error(graphqlTexts.noSchemaData);
  }
  const record = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  if (Array.isArray(record.errors) && record.errors.length > 0) throw new Error(errorMessages(record.errors));
  const data = record.data;
  if (typeof data !== "object" || data === null || typeof (data as Record<string, unknown>).__schema !== "object" || (data as Record<string, unknown>).__schema === null) {
    throw new Error(graphqlTexts.noSchemaData);
  }
  return JSON.stringify(answer, null, 2);
}

/** The text of the schema file at the request's schema URL. */
export async function schemaFromUrl(schemaUrl: string, vars: VariableMap, send: Sender): Promise<string> {
  const url = httpUrl(resolveTemplates(schemaUrl, vars), graphqlTexts.schemaUrlRequired, graphqlTexts.schemaUrlScheme);
  return fetchText(getInput(url, schemaFileAccept), send, 300);
}

const sdlDefinition = /^\s*(?:type|input|interface|enum|union|scalar)\s+[_A-Za-z]/;

/** "{n} types · {m} directives" for introspection JSON, "{n} SDL definitions" for SDL. */
export function schemaSummary(definition: string): string {
  if (definition.trim() === "") return graphqlTexts.summary.none;
  try {
    const parsed = JSON.parse(definition) as { data?: { __schema?: unknown }; __schema?: unknown };
    const schema = (parsed?.data?.__schema ?? parsed?.__schema) as { types?: unknown; directives?: unknown } | undefined;
    if (schema && typeof schema === "object") {
      const types = Array.isArray(schema.types) ? schema.types.length : 0;
      const directives = Array.isArray(schema.directives) ? schema.directives.length : 0;
      return graphqlTexts.summary.introspection(types, directives);
    }
  } catch {
    // Not JSON: SDL, counted below.
  }
  const definitions = definition.split("\n").filter((line) => sdlDefinition.test(line)).length;
  return definitions > 0 ? graphqlTexts.summary.sdl(definitions) : graphqlTexts.summary.saved;
}
