// A capture with its secrets replaced by {{variables}} before it leaves the page: headers, the
// URL's user info and query, JSON and form bodies. Each change leaves a note; what holds no
// secret is left exactly as it was written.
import { contentTypeOf } from "../roads/sse";
import type { Header } from "../roads/types";
import { isSecret, isTemplate, isTemplateHeaderValue, secretShape, variableName } from "../secrets/secrets";
import type { Capture } from "./capture";

const headerVariables: Record<string, string> = {
  cookie: "cookie",
  "x-api-key": "apiKey",
  "api-key": "apiKey",
  apikey: "apiKey",
  "x-auth-token": "authToken",
  "x-access-token": "accessToken",
  "private-token": "privateToken",
  "x-csrf-token": "csrfToken",
  "x-xsrf-token": "csrfToken",
};

const wrap = (variable: string) => `{{${variable}}}`;

function replaceHeaders(headers: Header[], side: "request" | "response", notes: string[]): Header[] {
  return headers.map(({ name, value }) => {
    const lower = name.toLowerCase();
    if (value === "" || isTemplateHeaderValue(value)) return { name, value };
    if (side === "response" && (lower === "set-cookie" || lower === "set-cookie2")) {
      notes.push(`response header ${name} removed`);
      return { name, value: wrap("redacted") };
    }
    if (lower === "authorization" || lower === "proxy-authorization") {
      const scheme = /^(bearer|basic|token|digest)[ \t]+/i.exec(value)?.[1];
      const variable = scheme?.toLowerCase() === "basic" ? "basicAuth" : lower === "proxy-authorization" ? "proxyAuthorization" : "authToken";
      const replaced = scheme ? `${scheme} ${wrap(variable)}` : wrap(variable);
      notes.push(`${side} header ${name} → ${replaced}`);
      return { name, value: replaced };
    }
    const known = Object.hasOwn(headerVariables, lower) ? headerVariables[lower] : undefined;
    if (known || isSecret(name, value)) {
      const variable = known ?? variableName(name);
      notes.push(`${side} header ${name} → ${wrap(variable)}`);
      return { name, value: wrap(variable) };
    }
    return { name, value };
  });
}

const encodeUnlessTemplate = (text: string) => (isTemplate(text) ? text : encodeURIComponent(text));

function replaceUrl(text: string, notes: string[]): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return text;
  }
  let changed = false;
  if (url.username !== "" || url.password !== "") {
    notes.push("user name and password in the URL removed");
    changed = true;
  }
  const params = [...url.searchParams].map(([name, value]) => {
    if (value === "" || isTemplate(value) || !isSecret(name, value)) return [name, value];
    const variable = variableName(name);
    notes.push(`query parameter ${name} → ${wrap(variable)}`);
    changed = true;
    return [name, wrap(variable)];
  });
  if (!changed) return text;
  // The scheme as written: the parser lower-cases it.
  const scheme = /^[A-Za-z][A-Za-z0-9+.-]*:/.exec(text)![0];
  const query = params.map(([name, value]) => `${encodeURIComponent(name)}=${encodeUnlessTemplate(value)}`).join("&");
  return `${scheme}${url.origin.slice(url.protocol.length)}${url.pathname}${query === "" ? "" : `?${query}`}${url.hash}`;
}

/** The value with its secrets replaced, each change noted under `label`. */
function replaceJson(value: unknown, label: string, notes: string[]): { value: unknown; changed: boolean } {
  let changed = false;
  const walk = (node: unknown, path: string): unknown => {
    if (Array.isArray(node)) return node.map((item, i) => element(item, `${path}[${i}]`));
    if (node === null || typeof node !== "object") return node;
    // Entries, not assignments: a member named "__proto__" stays a member.
    return Object.fromEntries(
      Object.entries(node).map(([key, member]) => {
        const at = path === "" ? key : `${path}.${key}`;
        if (typeof member !== "string" || member === "" || isTemplate(member) || !isSecret(key, member)) return [key, walk(member, at)];
        const variable = variableName(key);
        notes.push(`${label} field ${at} → ${wrap(variable)}`);
        changed = true;
        return [key, wrap(variable)];
      }),
    );
  };
  // A text that is no member's value has no name: only its shape can make it a secret.
  const element = (node: unknown, path: string): unknown => {
    if (typeof node === "string") {
      if (node !== "" && !isTemplate(node) && secretShape(node) !== null) {
        notes.push(`${label} value at ${path === "" ? "the top" : path} → {{redacted}}`);
        changed = true;
        return wrap("redacted");
      }
      return node;
    }
    return walk(node, path);
  };
  const replaced = element(value, "");
  return { value: replaced, changed };
}

function decodeFormPart(text: string): string | null {
  try {
    return decodeURIComponent(text.replace(/\+/g, " "));
  } catch {
    return null;
  }
}

function replaceForm(body: string, label: string, notes: string[]): string {
  let changed = false;
  const parts = body.split("&").map((part) => {
    const at = part.indexOf("=");
    if (at < 0) return part;
    const rawName = part.slice(0, at);
    const name = decodeFormPart(rawName);
    const value = decodeFormPart(part.slice(at + 1));
    if (name === null || value === null || value === "" || isTemplate(value) || !isSecret(name, value)) return part;
    const variable = variableName(name);
    notes.push(`${label} field ${name} → ${wrap(variable)}`);
    changed = true;
    return `${rawName}=${wrap(variable)}`;
  });
  return changed ? parts.join("&") : body;
}

function replaceBody(body: string, contentType: string, label: string, notes: string[]): string {
  if (body.trim() === "") return body;
  const type = contentType.toLowerCase();
  const trimmed = body.trim();
  if (type.includes("json") || trimmed.startsWith("[") || trimmed.startsWith("{")) {
    let parsed: unknown;
    let parses = true;
    try {
      parsed = JSON.parse(body);
    } catch {
      parses = false;
    }
    if (parses) {
      const { value, changed } = replaceJson(parsed, label, notes);
      if (!changed) return body;
      return body.includes("\n") ? JSON.stringify(value, null, 2) : JSON.stringify(value);
    }
  }
  if (type.includes("x-www-form-urlencoded")) return replaceForm(body, label, notes);
  return body;
}

export function replaceSecrets(capture: Capture): Capture {
  const notes: string[] = [];
  const requestHeaders = replaceHeaders(capture.requestHeaders, "request", notes);
  const responseHeaders = replaceHeaders(capture.responseHeaders, "response", notes);
  const url = replaceUrl(capture.url, notes);
  const requestBody = replaceBody(capture.requestBody, contentTypeOf(requestHeaders) ?? "", "request body", notes);
  const responseBody = replaceBody(capture.responseBody, capture.mimeType || (contentTypeOf(responseHeaders) ?? ""), "response body", notes);
  const redacted = [...new Set([...(capture.redacted ?? []), ...notes])];
  // The capture's own key order, with `redacted` last.
  return {
    kind: capture.kind,
    capturedAt: capture.capturedAt,
    method: capture.method,
    url,
    requestHeaders,
    requestBody,
    status: capture.status,
    statusText: capture.statusText,
    responseHeaders,
    responseBody,
    responseTruncated: capture.responseTruncated,
    mimeType: capture.mimeType,
    durationMs: capture.durationMs,
    secretsIncluded: false,
    redacted,
  };
}
