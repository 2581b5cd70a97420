// The body rules of the response panel (pure): the view kind, the binary test, the download name,
// the indented text with its line cut and filter, and the hex lines.

export type BodyKind = "json" | "xml" | "html" | "yaml" | "javascript" | "markdown" | "raw";

export const maxShownLines = 5_000;
export const sniffBytes = 4_096;
export const hexBytes = 64 * 1024;
export const maxPreviewBytes = 10 * 1024 * 1024;
export const maxNameLength = 120;

/** The media type in lower case, without parameters. */
export function mediaType(contentType: string): string {
  return (contentType.split(";")[0] ?? "").trim().toLowerCase();
}

export function bodyKind(contentType: string, text: string): BodyKind {
  const type = mediaType(contentType);
  if (type.includes("json")) return "json";
  if (type.includes("xml")) return "xml";
  if (type.includes("html")) return "html";
  if (type.includes("yaml") || type.includes("yml")) return "yaml";
  if (type.includes("javascript") || type.includes("ecmascript")) return "javascript";
  if (type.includes("markdown")) return "markdown";
  const trimmed = text.trim();
  if (trimmed.startsWith("{") || trimmed.startsWith("[")) {
    try {
      const parsed: unknown = JSON.parse(trimmed);
      if (typeof parsed === "object" && parsed !== null) return "json";
    } catch {
      // Not JSON: it is shown as text.
    }
  }
  if (trimmed.startsWith("<")) return /<html/i.test(trimmed) ? "html" : "xml";
  return "raw";
}

const textualEndings = ["json", "xml", "yaml", "javascript", "ecmascript", "graphql", "x-www-form-urlencoded", "csv", "markdown"];

export function isTextualType(type: string): boolean {
  if (type.startsWith("text/") || type === "image/svg+xml") return true;
  if (type.includes("+json") || type.includes("+xml")) return true;
  return textualEndings.some((ending) => type.endsWith(ending));
}

const binaryTypes = new Set([
  "application/octet-stream",
  "application/pdf",
  "application/zip",
  "application/gzip",
  "application/x-gzip",
  "application/x-tar",
  "application/x-7z-compressed",
  "application/x-bzip2",
  "application/x-bzip",
  "application/vnd.rar",
  "application/x-rar-compressed",
  "application/wasm",
  "application/protobuf",
  "application/x-protobuf",
  "application/vnd.google.protobuf",
  "application/grpc",
  "application/grpc+proto",
  "application/msgpack",
  "application/x-msgpack",
  "application/vnd.msgpack",
  "application/cbor",
  "application/msword",
  "application/vnd.ms-excel",
  "application/vnd.ms-powerpoint",
  "application/java-archive",
  "application/vnd.sqlite3",
  "application/x-sqlite3",
  "image/png",
  "image/jpeg",
  "image/gif",
  "image/webp",
  "image/avif",
  "image/bmp",
  "image/x-icon",
  "image/vnd.microsoft.icon",
]);

export function isBinaryType(type: string): boolean {
  return (
    binaryTypes.has(type) ||
    type.startsWith("application/vnd.openxmlformats-officedocument.") ||
    type.startsWith("application/vnd.oasis.opendocument.")
  );
}

/** A NUL byte, or bytes that are not UTF-8, in the first 4,096 (a sequence cut at the end is fine). */
export function looksBinary(bytes: Uint8Array): boolean {
  const head = bytes.subarray(0, sniffBytes);
  if (head.includes(0)) return true;
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(head, { stream: true });
    return false;
  } catch {
    return true;
  }
}

export function isBinary(contentType: string, bytes: Uint8Array): boolean {
  const type = mediaType(contentType);
  if (type !== "" && isTextualType(type)) return false;
  if (isBinaryType(type)) return true;
  return looksBinary(bytes);
}

const previewTypes = new Set(["image/png", "image/jpeg", "image/gif", "image/webp", "image/avif", "image/bmp", "image/x-icon", "image/vnd.microsoft.icon"]);

/** Raster images small enough to preview. */
export function previewable(contentType: string, size: number): boolean {
  return previewTypes.has(mediaType(contentType)) && size <= maxPreviewBytes;
}

const extensions: Record<string, string> = {
  "application/gzip": "gz",
  "application/x-gzip": "gz",
  "application/octet-stream": "bin",
  "application/pdf": "pdf",
  "application/wasm": "wasm",
  "application/zip": "zip",
  "image/gif": "gif",
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
};

export function extensionFor(contentType: string): string {
  const type = mediaType(contentType);
  if (extensions[type]) return extensions[type];
  const subtype = type.split("/")[1] ?? "";
  return subtype.replace(/[^a-z0-9]/g, "");
}

function lastPiece(url: string): string {
  let path = "";
  try {
    path = new URL(url).pathname;
  } catch {
    path = url.split(/[?#]/)[0] ?? "";
  }
  const piece = path.split("/").filter((p) => p !== "").pop() ?? "";
  try {
    return decodeURIComponent(piece);
  } catch {
    return piece;
  }
}

/** The URL's last path piece made safe, "response" when empty, with the type's extension when it has none. */
export function downloadName(url: string, contentType: string): string {
  const safe = lastPiece(url)
    .replace(/[^A-Za-z0-9._-]/g, "_")
    .slice(0, maxNameLength);
  const name = /^[._]*$/.test(safe) ? "response" : safe;
  if (name.lastIndexOf(".") > 0) return name;
  const extension = extensionFor(contentType);
  return extension !== "" ? `${name}.${extension}` : name;
}

/** JSON indented by two spaces when it parses; anything else as it came. */
export function prettyText(kind: BodyKind, text: string): string {
  if (kind !== "json") return text;
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

export interface ShownLines {
  text: string;
  /** Lines left out after the cut. */
  more: number;
  /** A filter matched nothing. */
  noMatch: boolean;
}

/** The lines that contain the filter (any case), at most 5,000 of them. */
export function shownLines(text: string, filter: string, limit = maxShownLines): ShownLines {
  const wanted = filter.trim().toLowerCase();
  if (wanted === "") {
    // Without a filter only the cut matters: find the limit's line end without splitting it all.
    let at = -1;
    for (let n = 0; n < limit; n += 1) {
      at = text.indexOf("\n", at + 1);
      if (at < 0) return { text, more: 0, noMatch: false };
    }
    let more = 0;
    for (let i = at; i >= 0; i = text.indexOf("\n", i + 1)) more += 1;
    return { text: text.slice(0, at), more, noMatch: false };
  }
  const lines = text.split("\n").filter((line) => line.toLowerCase().includes(wanted));
  if (lines.length === 0) return { text: "", more: 0, noMatch: true };
  return { text: lines.slice(0, limit).join("\n"), more: Math.max(0, lines.length - limit), noMatch: false };
}

const hex2 = (n: number) => n.toString(16).padStart(2, "0");

/** 16 bytes a line: the offset, the bytes in hex, and the printable ASCII beside. */
export function hexLines(bytes: Uint8Array, limit = hexBytes): string {
  const shown = bytes.subarray(0, limit);
  const out: string[] = [];
  for (let at = 0; at < shown.length; at += 16) {
    const row = shown.subarray(at, at + 16);
    const hex = [...row].map(hex2).join(" ").padEnd(16 * 3 - 1, " ");
    const ascii = [...row].map((b) => (b >= 0x20 && b <= 0x7e ? String.fromCharCode(b) : ".")).join("");
    out.push(`${at.toString(16).padStart(8, "0")}  ${hex}  ${ascii}`);
  }
  return out.join("\n");
}

/** The header's value by name (any case), "" when absent. */
export function headerValue(headers: ReadonlyArray<{ name: string; value: string }>, name: string): string {
  const wanted = name.toLowerCase();
  return headers.find((h) => h.name.trim().toLowerCase() === wanted)?.value ?? "";
}
