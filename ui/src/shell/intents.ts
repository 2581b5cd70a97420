// Start-up intents carried in the address (a run link, pasted text, a migration source, a template
// name): each is read once, kept in the tab's session storage for the one view that takes it, and
// removed from the address so a reload does not repeat it.
import { readStored, removeStored, writeStored } from "../server/storage";

export const intentKeys = {
  run: "quelvar.run",
  paste: "quelvar.paste",
  migrate: "quelvar.migrate",
  template: "quelvar.template",
} as const;

export interface PasteIntent {
  text: string;
  name: string;
}

const loopbackNames = new Set(["localhost", "127.0.0.1", "[::1]"]);
export const maxRunLinkLength = 2048;
export const maxPasteLength = 1_000_000;
const migrationSources = new Set(["postman", "insomnia", "bruno"]);

/** The run link when it may be opened from this page, else "". */
export function acceptedRunLink(raw: string, page: { protocol: string; hostname: string }): string {
  const text = raw.trim();
  if (text.length < 1 || text.length > maxRunLinkLength) return "";
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return "";
  }
  if (url.username !== "" || url.password !== "") return "";
  if (url.protocol === "https:") return text;
  const loopbackPage = page.protocol === "http:" && loopbackNames.has(page.hostname);
  if (url.protocol === "http:" && loopbackPage && loopbackNames.has(url.hostname)) return text;
  return "";
}

/** Unpadded URL-safe Base64 of UTF-8; undefined when it does not decode. */
export function decodeBase64Url(value: string): string | undefined {
  if (!/^[A-Za-z0-9_-]*$/.test(value) || value.length % 4 === 1) return undefined;
  try {
    const binary = atob(value.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (value.length % 4)) % 4));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return undefined;
  }
}

export function cleanPasteName(raw: string | null): string {
  // eslint-disable-next-line no-control-regex
  const name = (raw ?? "").trim().replace(/[\u0000-\u001f\u007f/\\]/g, "").slice(0, 80);
  return name === "" ? "paste.txt" : name;
}

export function acceptedPaste(fragment: URLSearchParams): PasteIntent | undefined {
  const encoded = fragment.get("paste");
  if (encoded === null) return undefined;
  const text = decodeBase64Url(encoded);
  if (text === undefined || text.trim() === "" || text.length > maxPasteLength) return undefined;
  return { text, name: cleanPasteName(fragment.get("name")) };
}

export function acceptedTemplate(raw: string): string {
  const value = raw.trim().toLowerCase();
  return /^[a-z0-9-]{1,64}$/.test(value) ? value : "";
}

function replaceAddress(url: URL): void {
  window.history.replaceState(window.history.state, "", `${url.pathname}${url.search}${url.hash}`);
}

function takeQuery(name: string, store: (value: string) => void): void {
  const url = new URL(window.location.href);
  const value = url.searchParams.get(name);
  if (value === null) return;
  store(value);
  url.searchParams.delete(name);
  replaceAddress(url);
}

function save(key: string, value: string): void {
  writeStored(key, value, "sessionStorage");
}

export function captureRunIntent(): void {
  takeQuery("run", (value) => save(intentKeys.run, acceptedRunLink(value, window.location)));
}

export function capturePasteIntent(): void {
  const url = new URL(window.location.href);
  const fragment = new URLSearchParams(url.hash.replace(/^#/, ""));
  if (!fragment.has("paste")) return;
  const paste = acceptedPaste(fragment);
  if (paste) save(intentKeys.paste, JSON.stringify(paste));
  url.hash = "";
  replaceAddress(url);
}

export function captureMigrateIntent(): void {
  takeQuery("migrate", (value) => {
    const source = value.trim().toLowerCase();
    if (migrationSources.has(source)) save(intentKeys.migrate, source);
  });
}

export function captureTemplateIntent(): void {
  takeQuery("template", (value) => save(intentKeys.template, acceptedTemplate(value)));
}

/** Reads a stored intent once: taking it removes it. */
export function takeIntent(key: (typeof intentKeys)[keyof typeof intentKeys]): string | null {
  const value = readStored(key, "sessionStorage");
  if (value !== null) removeStored(key, "sessionStorage");
  return value;
}
