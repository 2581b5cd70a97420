// The request as the generators see it: a normalised method, URL and headers, the body (trimmed of
// white space when asked, without parsing it, so templates and escapes survive), and the options.
import type { SnippetOptions } from "./languages";

export interface SnippetHeader {
  name: string;
  value: string;
}

/** What a snippet is made from: the request as preparation and finalisation leave it. */
export interface SnippetSource {
  method: string;
  url: string;
  headers: readonly SnippetHeader[];
  body: string;
}

export interface SnippetRequest {
  method: string;
  url: string;
  headers: SnippetHeader[];
  body: string;
  contentType: string;
  hasBody: boolean;
  /** One indentation unit. */
  indent: string;
  /** The time-out in seconds as text ("1.5"); empty without a time-out. */
  seconds: string;
  timeoutMs: number;
  followRedirects: boolean;
}

const blankChars = new Set([" ", "\t", "\n", "\r"]);

/**
 * A body that starts with "{" or "[" loses all white space outside double-quoted strings; strings
 * are copied as written, escapes included. Bodies with bare templates are not JSON, so nothing is
 * parsed; an unterminated string is copied to the end.
 */
export function trimJsonBody(body: string): string {
  const start = body.trimStart();
  if (!start.startsWith("{") && !start.startsWith("[")) return body;
  let out = "";
  let inString = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (inString) {
      out += c;
      if (c === "\\" && i + 1 < body.length) out += body[++i];
      else if (c === '"') inString = false;
    } else if (c === '"') {
      inString = true;
      out += c;
    } else if (!blankChars.has(c)) {
      out += c;
    }
  }
  return out;
}

export function snippetRequest(source: SnippetSource, options: SnippetOptions): SnippetRequest {
  const method = source.method.trim().toUpperCase() || "GET";
  const headers = source.headers.filter((h) => h.name.trim() !== "").map((h) => ({ name: h.name.trim(), value: h.value }));
  const body = options.trimBody ? trimJsonBody(source.body) : source.body;
  const contentType = headers.find((h) => h.name.toLowerCase() === "content-type")?.value ?? "";
  return {
    method,
    url: source.url.trim(),
    headers,
    body,
    contentType,
    hasBody: body !== "" && method !== "GET" && method !== "HEAD",
    indent: (options.indentType === "tab" ? "\t" : " ").repeat(options.indentCount),
    seconds: options.timeoutMs > 0 ? String(options.timeoutMs / 1000) : "",
    timeoutMs: options.timeoutMs,
    followRedirects: options.followRedirects,
  };
}
