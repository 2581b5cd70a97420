// Finding the operation of a request in a stored document: the request's path and segments, the
// base paths of `basePath` and the server URLs, and the scored match of each path template.
import { isPlainObject } from "../assertions/values";
import { entriesOf } from "./document";
import type { JsonObject } from "./types";

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function segmentsOf(path: string): string[] {
  return path.split("/").filter((s) => s !== "").map(decoded);
}

/** The path of a request URL: through the URL parser when it parses, else read as text. */
export function requestPath(url: string): string {
  const cut = url.split(/[?#]/, 1)[0];
  try {
    return new URL(cut).pathname;
  } catch {
    const withHost = /^[A-Za-z][A-Za-z0-9+.-]*:\/\/[^/]*/.exec(cut);
    if (withHost) return cut.slice(withHost[0].length) || "/";
    return cut.startsWith("/") ? cut : `/${cut}`;
  }
}

/** The path of a server URL, read as text: a URL parser would turn "{name}" into "%7Bname%7D". */
export function serverPath(url: string): string {
  const text = url.replace(/\{scheme\}/g, "https").trim();
  if (text.startsWith("/")) return text;
  const withHost = /^[A-Za-z][A-Za-z0-9+.-]*:\/\/[^/]*/.exec(text);
  if (withHost) return text.slice(withHost[0].length);
  return text;
}

const wholeParameter = /^\{[^{}]+\}$/;

/** `text` matched literally inside a regular expression. */
export function escaped(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The score of one template segment against one request segment; undefined when they differ. */
function segmentScore(template: string, segment: string): number | undefined {
  if (template === segment) return 1;
  if (wholeParameter.test(template)) return segment !== "" ? 0 : undefined;
  if (/\{[^{}]+\}/.test(template)) {
    const source = template.split(/(\{[^{}]+\})/).map((part) => (wholeParameter.test(part) ? "[^/]+" : escaped(part))).join("");
    return new RegExp(`^${source}$`, "u").test(segment) ? 0.5 : undefined;
  }
  return undefined;
}

function prefixIsBase(prefix: string[], bases: string[][]): boolean {
  if (bases.length === 0) return prefix.length === 0;
  return bases.some((base) => base.length === prefix.length && base.every((b, i) => b === prefix[i] || wholeParameter.test(b)));
}

function serverPaths(servers: unknown): string[] {
  if (!Array.isArray(servers)) return [];
  return servers.filter((s) => isPlainObject(s) && typeof s.url === "string").map((s) => serverPath((s as { url: string }).url));
}

export interface OperationMatch {
  template: string;
  operation: JsonObject;
  score: number;
}

/** The best operation for `method` (lower case) and the request path's segments. */
export function findOperation(spec: JsonObject, method: string, segments: string[]): OperationMatch | undefined {
  const top = [...(typeof spec.basePath === "string" ? [spec.basePath] : []), ...serverPaths(spec.servers)];
  let best: OperationMatch | undefined;
  for (const [template, item] of entriesOf(spec.paths)) {
    if (!isPlainObject(item) || !isPlainObject(item[method])) continue;
    const operation = item[method] as JsonObject;
    const parts = segmentsOf(template);
    if (parts.length > segments.length) continue;
    const offset = segments.length - parts.length;
    let templateScore = 0;
    let fits = true;
    for (let i = 0; i < parts.length && fits; i++) {
      const score = segmentScore(parts[i], segments[offset + i]);
      if (score === undefined) fits = false;
      else templateScore += score;
    }
    if (!fits) continue;
    const bases = [...top, ...serverPaths(item.servers), ...serverPaths(operation.servers)].map(segmentsOf);
    const score = (prefixIsBase(segments.slice(0, offset), bases) ? 10000 : 0) + 100 * templateScore + parts.length;
    if (!best || score > best.score) best = { template, operation, score };
  }
  return best;
}
