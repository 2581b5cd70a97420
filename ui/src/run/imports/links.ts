// Links to an export file: which provider serves it, the direct-download form of share links, when
// a signed link expires, and what a download's answer means. Fetching is the caller's.
import type { Header } from "../../requests/roads/types";
import { maxImportBytes, ImportError } from "./records";
import { linkText } from "./strings";

export type LinkProviderId = "s3" | "azure" | "gcs" | "oss" | "google-drive" | "github" | "dropbox" | "url";

export interface LinkProvider {
  id: LinkProviderId;
  /** The provider's name as the user sees it. */
  display: string;
  /** How to make a link that can be imported; empty where there is nothing to say. */
  hint: string;
}

export const linkProviders: Record<LinkProviderId, LinkProvider> = {
  s3: { id: "s3", display: "Amazon S3 (presigned)", hint: "aws s3 presign s3://bucket/collection.json --expires-in 3600" },
  azure: { id: "azure", display: "Azure Blob Storage (SAS)", hint: "Portal: blob → Generate SAS (Read), copy the Blob SAS URL" },
  gcs: { id: "gcs", display: "Google Cloud Storage", hint: "gcloud storage sign-url gs://bucket/collection.json --duration=1h" },
  oss: { id: "oss", display: "Alibaba Cloud OSS", hint: "ossutil sign oss://bucket/collection.json --timeout 3600" },
  "google-drive": { id: "google-drive", display: "Google Drive", hint: "Share → Anyone with the link, then paste the link" },
  github: { id: "github", display: "GitHub", hint: "Paste the file link; it is opened as raw" },
  dropbox: { id: "dropbox", display: "Dropbox", hint: "" },
  url: { id: "url", display: "URL", hint: "" },
};

export interface ImportLink {
  /** The address to download. */
  url: string;
  /** Scheme, host and path: the link without its query, as messages show it. */
  displayUrl: string;
  provider: LinkProvider;
  fileName: string;
  /** Milliseconds since the epoch, or null for links that do not expire. */
  expiresAt: number | null;
}

export interface DownloadAnswer {
  status: number;
  headers: readonly Header[];
  bytes: Uint8Array;
  /** The body was cut at the size limit. */
  truncated: boolean;
}

export interface Download {
  text: string;
  fileName: string;
  bytes?: Uint8Array;
}

/** Query values by lower-case key: providers' keys compare without case. */
function queryKeys(url: URL): Map<string, string> {
  const keys = new Map<string, string>();
  for (const [key, value] of url.searchParams) if (!keys.has(key.toLowerCase())) keys.set(key.toLowerCase(), value);
  return keys;
}

const hostIs = (host: string, name: string) => host === name || host.endsWith(`.${name}`);

function isS3Host(host: string): boolean {
  return host.endsWith(".amazonaws.com") && host.split(".").some((label) => label === "s3" || label.startsWith("s3-"));
}

function isOssHost(host: string): boolean {
  return host.endsWith(".aliyuncs.com") && host.split(".").some((label) => label.startsWith("oss-"));
}

/** "YYYYMMDDTHHMMSSZ" as milliseconds, or NaN. */
function compactDate(text: string): number {
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(text);
  if (match === null) return NaN;
  const [, y, mo, d, h, mi, s] = match.map(Number);
  return Date.UTC(y, mo - 1, d, h, mi, s);
}

function expiryOf(keys: Map<string, string>): number | null {
  for (const prefix of ["x-amz", "x-goog", "x-oss"]) {
    const date = keys.get(`${prefix}-date`);
    const expires = keys.get(`${prefix}-expires`);
    if (date !== undefined && expires !== undefined) {
      const at = compactDate(date) + Number(expires) * 1000;
      if (Number.isFinite(at)) return at;
    }
  }
  const se = keys.get("se");
  if (se !== undefined && Number.isFinite(Date.parse(se))) return Date.parse(se);
  const expires = keys.get("expires");
  if (expires !== undefined && /^\d+$/.test(expires)) return Number(expires) * 1000;
  return null;
}

function utcMinute(ms: number): string {
  return new Date(ms).toISOString().slice(0, 16).replace("T", " ");
}

function lastSegment(url: URL): string {
  const segments = url.pathname.split("/").filter((segment) => segment !== "");
  const last = segments[segments.length - 1];
  if (last === undefined) return url.hostname;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

/** Recognises the provider and rewrites share pages to their direct downloads. */
function providerOf(url: URL): { id: LinkProviderId; url: URL } {
  const host = url.hostname.toLowerCase();
  const keys = queryKeys(url);
  if (host === "docs.google.com" && /^\/(document|spreadsheets|presentation)\//.test(url.pathname)) {
    throw new ImportError(linkText.googleDocs);
  }
  if (host === "drive.google.com") {
    const id = /^\/file\/d\/([^/]+)/.exec(url.pathname)?.[1] ?? keys.get("id");
    if (id === undefined || id === "") throw new ImportError(linkText.driveWithoutId);
    return { id: "google-drive", url: new URL(`https://drive.google.com/uc?export=download&id=${encodeURIComponent(id)}`) };
  }
  if (host === "github.com" || host === "www.github.com") {
    const match = /^\/([^/]+)\/([^/]+)\/(?:blob|raw)\/(.+)$/.exec(url.pathname);
    if (match !== null) return { id: "github", url: new URL(`https://raw.githubusercontent.com/${match[1]}/${match[2]}/${match[3]}`) };
    return { id: "url", url };
  }
  if (host === "raw.githubusercontent.com" || host === "gist.githubusercontent.com") return { id: "github", url };
  if (host === "dropbox.com" || host === "www.dropbox.com") {
    const rewritten = new URL(url.href);
    for (const key of [...rewritten.searchParams.keys()]) if (key.toLowerCase() === "dl") rewritten.searchParams.delete(key);
    rewritten.searchParams.set("dl", "1");
    return { id: "dropbox", url: rewritten };
  }
  if (keys.has("x-amz-signature") || (keys.has("awsaccesskeyid") && keys.has("signature")) || isS3Host(host)) {
    return { id: "s3", url };
  }
  if (keys.has("x-goog-signature") || host === "storage.googleapis.com" || host === "storage.cloud.google.com") {
    const rewritten = new URL(url.href);
    if (host === "storage.cloud.google.com") rewritten.hostname = "storage.googleapis.com";
    return { id: "gcs", url: rewritten };
  }
  if (keys.has("ossaccesskeyid") || keys.has("x-oss-signature") || isOssHost(host)) return { id: "oss", url };
  if ((keys.has("sig") && keys.has("sv")) || hostIs(host, "blob.core.windows.net")) return { id: "azure", url };
  return { id: "url", url };
}

/** A pasted link checked and read; failures are ImportErrors with the text to show. */
export function readLink(text: string, now: Date | number): ImportLink {
  let parsed: URL;
  try {
    parsed = new URL(text.trim());
  } catch {
    throw new ImportError(linkText.notUrl);
  }
  if (parsed.protocol !== "https:" && parsed.protocol !== "http:") throw new ImportError(linkText.notHttps);
  if (parsed.username !== "" || parsed.password !== "") throw new ImportError(linkText.credentials);
  parsed.hash = "";
  const { id, url } = providerOf(parsed);
  const expiresAt = expiryOf(queryKeys(url));
  const nowMs = typeof now === "number" ? now : now.getTime();
  if (expiresAt !== null && expiresAt <= nowMs) throw new ImportError(linkText.expired(utcMinute(expiresAt)));
  return {
    url: url.href,
    displayUrl: `${url.protocol}//${url.host}${url.pathname}`,
    provider: linkProviders[id],
    fileName: lastSegment(url),
    expiresAt,
  };
}

function refusalHint(provider: LinkProviderId): string {
  if (provider === "google-drive") return linkText.driveRefused;
  if (provider === "url" || provider === "github") return linkText.notPublic;
  return linkText.signedRefused;
}

function headerValue(headers: readonly Header[], name: string): string | undefined {
  return headers.find((header) => header.name.toLowerCase() === name)?.value;
}

/** Only the last part of a name a server suggests: a download names a file, never a folder. */
function plainName(name: string): string {
  return name.replace(/^.*[/\\]/, "").trim();
}

/** The file name of a Content-Disposition value: the UTF-8 `filename*` form first, then `filename`. */
export function dispositionFileName(value: string): string {
  const extended = /filename\*\s*=\s*([^;]+)/i.exec(value);
  if (extended !== null) {
    const match = /^([A-Za-z0-9_-]+)'[^']*'(.*)$/.exec(extended[1].trim().replace(/^"(.*)"$/, "$1"));
    if (match !== null && match[1].toLowerCase() === "utf-8") {
      try {
        const name = plainName(decodeURIComponent(match[2]));
        if (name !== "") return name;
      } catch {
        // A malformed escape: fall back to the plain form.
      }
    }
  }
  const plain = /(?:^|;)\s*filename\s*=\s*("((?:[^"\\]|\\.)*)"|[^;]*)/i.exec(value);
  if (plain === null) return "";
  const name = plain[2] !== undefined ? plain[2].replace(/\\(.)/g, "$1") : plain[1];
  return plainName(name);
}

/** A download's answer as the file to import; a refusal or a cut body fails with its text. */
export function readDownload(link: ImportLink, answer: DownloadAnswer): Download {
  if (answer.status < 200 || answer.status > 299) {
    let message = linkText.answered(link.displayUrl, answer.status);
    if (answer.status === 401 || answer.status === 403) message += refusalHint(link.provider.id);
    else if (answer.status === 404) message += linkText.notFound;
    throw new ImportError(message);
  }
  if (answer.truncated || answer.bytes.length > maxImportBytes) throw new ImportError(linkText.tooLarge);
  const disposition = headerValue(answer.headers, "content-disposition");
  const fromHeader = disposition === undefined ? "" : dispositionFileName(disposition);
  return {
    text: new TextDecoder().decode(answer.bytes),
    fileName: fromHeader !== "" ? fromHeader : link.fileName,
    bytes: answer.bytes,
  };
}
