// The bytes of a request body by its mode, and the Content-Type the mode sends: form pairs from
// JSON or "key=value" lines, the multipart form with its boundary, Base64 or data: URL binaries.
import { base64ToBytes } from "../../requests/roads/base64";
import type { RandomSource } from "../templates";
import { platformRandom } from "../templates";

export interface BodyBytes {
  bytes: Uint8Array;
  /** The Content-Type the mode sends, when it names one. */
  contentType?: string;
}

const encoder = new TextEncoder();
const none: BodyBytes = { bytes: new Uint8Array() };

export const boundaryPrefix = "----QuelvarFormBoundary";

/** A JSON object's entries (non-text values as JSON text), else "key=value" pieces split at line breaks and "&". */
export function formPairs(text: string): Array<[string, string]> {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)) {
      return Object.entries(parsed).map(([key, value]) => [key, typeof value === "string" ? value : JSON.stringify(value)]);
    }
  } catch {
    // Not JSON: read as lines below.
  }
  const pairs: Array<[string, string]> = [];
  for (const raw of text.split(/\r\n|\r|\n|&/)) {
    const piece = raw.trim();
    const equals = piece.indexOf("=");
    const key = equals < 0 ? piece : piece.slice(0, equals);
    if (key === "") continue;
    pairs.push([key, equals < 0 ? "" : piece.slice(equals + 1)]);
  }
  return pairs;
}

const base64Pattern = /^[A-Za-z0-9+/]*={0,2}$/;

function binaryBytes(text: string): Uint8Array {
  const comma = text.indexOf(",");
  const isDataUrl = text.startsWith("data:") && comma >= 0;
  const isBase64 = base64Pattern.test(text) && text.length % 4 === 0;
  if (isDataUrl || isBase64) {
    try {
      return base64ToBytes(isDataUrl ? text.slice(comma + 1) : text);
    } catch {
      // Not decodable: sent as its text.
    }
  }
  return encoder.encode(text);
}

function randomHex(random: RandomSource, count: number): string {
  const bytes = new Uint8Array(count);
  random(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function escapeFieldName(name: string): string {
  return name.replace(/[\\"]/g, (c) => `\\${c}`);
}

const rawTypes: Record<string, string> = {
  XML: "application/xml",
  HTML: "text/html",
  Text: "text/plain",
  JavaScript: "application/javascript",
};

export function bodyBytes(mode: string, text: string, rawFormat: string, random: RandomSource = platformRandom): BodyBytes {
  if (mode === "none" || text === "") return none;
  switch (mode) {
    case "binary":
      return { bytes: binaryBytes(text) };
    case "x-www-form-urlencoded": {
      const body = formPairs(text).map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`).join("&");
      return { bytes: encoder.encode(body), contentType: "application/x-www-form-urlencoded" };
    }
    case "form-data": {
      const boundary = `${boundaryPrefix}${randomHex(random, 8)}`;
      const pairs = formPairs(text);
      const contentType = `multipart/form-data; boundary=${boundary}`;
      if (pairs.length === 0) return { bytes: new Uint8Array(), contentType };
      const parts = pairs.map(([k, v]) => [`--${boundary}`, `Content-Disposition: form-data; name="${escapeFieldName(k)}"`, "", v].join("\r\n"));
      return { bytes: encoder.encode(`${parts.join("\r\n")}\r\n--${boundary}--\r\n`), contentType };
    }
    default:
      return { bytes: encoder.encode(text), contentType: rawTypes[rawFormat] ?? "application/json" };
  }
}

const replaceablePrefixes = [
  "application/json",
  "application/xml",
  "text/html",
  "text/plain",
  "application/javascript",
  "application/x-www-form-urlencoded",
  "multipart/form-data",
];

/** An existing Content-Type is replaced only when blank or one the modes themselves send. */
export function replacesContentType(existing: string): boolean {
  const value = existing.trim().toLowerCase();
  return value === "" || replaceablePrefixes.some((prefix) => value.startsWith(prefix));
}
