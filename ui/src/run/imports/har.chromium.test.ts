// @vitest-environment node
// A HAR recorded from a real page load in Debian's Chromium (tests/har/recorder.mjs): what the
// import keeps and skips is checked against what the recording itself holds.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { redoHar } from "./pipeline";
import type { CollectionImport } from "./records";
import { headerLines, importCollection } from "./testing";

const recorder = fileURLToPath(new URL("../../../../tests/har/recorder.mjs", import.meta.url));
const skippedTypes = ["image", "font", "stylesheet", "script", "media", "manifest", "texttrack", "ping", "preflight", "websocket"];

interface RecordedEntry {
  _resourceType: string;
  request: { method: string; url: string; headers: { name: string; value: string }[] };
}

let dir = "";
let text = "";
let entries: RecordedEntry[] = [];
let origins = { pageOrigin: "", apiOrigin: "" };
let result: CollectionImport;

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "quelvar-har-"));
  const file = join(dir, "page-load.har");
  execFileSync(process.execPath, [recorder, file], { stdio: "pipe" });
  text = readFileSync(file, "utf8");
  const recorded = JSON.parse(text);
  entries = recorded.log.entries;
  origins = recorded._recorder;
  result = importCollection(text, "page-load.har");
}, 120_000);

afterAll(() => {
  if (dir !== "") rmSync(dir, { recursive: true, force: true });
});

const isSkipped = (entry: RecordedEntry) => skippedTypes.includes(entry._resourceType) || entry.request.method === "OPTIONS";

describe("a page load recorded in Chromium", () => {
  it("holds what the page did: 40 images, the script and a preflight per API call", () => {
    const ofType = (type: string) => entries.filter((entry) => entry._resourceType === type).length;
    expect(ofType("image")).toBe(40);
    expect(ofType("script")).toBe(1);
    expect(entries.filter((entry) => entry.request.method === "OPTIONS")).toHaveLength(3);
  });

  it("skips and counts the static assets and preflights", () => {
    const skipped = entries.filter(isSkipped).length;
    expect(skipped).toBeGreaterThanOrEqual(44);
    expect(result.warnings).toContain(`${skipped} static asset or preflight request(s) were skipped.`);
    const imported = result.payload.requests.map((request) => request.url);
    expect(imported.some((url) => /\.(png|js)$/.test(url))).toBe(false);
    expect(result.payload.requests.some((request) => request.method === "OPTIONS")).toBe(false);
  });

  it("keeps the document and imports the repeated call once", () => {
    const urls = result.payload.requests.map((request) => request.url);
    expect(urls).toContain(`${origins.pageOrigin}/`);
    expect(urls.filter((url) => url === `${origins.apiOrigin}/api/items`)).toHaveLength(1);
    expect(urls).toContain(`${origins.apiOrigin}/api/orders?page=1`);
    expect(result.warnings).toContain("1 repeated request(s) were imported once.");
    expect(result.payload.requests).toHaveLength(entries.filter((entry) => !isSkipped(entry)).length - 1);
  });

  it("files the two origins as host folders", () => {
    const hosts = result.payload.folders.filter((folder) => folder.parentId === "").map((folder) => folder.name);
    expect(hosts.sort()).toEqual([new URL(origins.apiOrigin).host, new URL(origins.pageOrigin).host].sort());
    expect(result.payload.collection.name).toBe("page-load");
    expect(result.payload.collection.description).toMatch(/^Imported from page-load\.har \(recorded with Chromium \d/);
  });

  it("leaves the recorded session out, counted, and brings it back on request", () => {
    const items = () => result.payload.requests.find((request) => request.url === `${origins.apiOrigin}/api/items`)!;
    const lines = headerLines(items());
    expect(lines.some((line) => /^authorization:/i.test(line))).toBe(false);
    expect(lines.some((line) => /^(host|connection|accept-encoding|content-length):/i.test(line))).toBe(false);
    expect(lines).toContain("X-Client: recorder");
    // Counted over the entries that were imported: the repeat's header is not.
    const seen = new Set<string>();
    let credentials = 0;
    for (const entry of entries.filter((e) => !isSkipped(e))) {
      const key = `${entry.request.method} ${entry.request.url}`;
      if (seen.has(key)) continue;
      seen.add(key);
      credentials += entry.request.headers.filter((h) => ["cookie", "authorization", "proxy-authorization"].includes(h.name.toLowerCase())).length;
    }
    expect(credentials).toBeGreaterThan(0);
    expect(result.warnings).toContain(`${credentials} Cookie / Authorization header(s) were left out; the recording's session is not copied.`);

    const again = redoHar(result, { keepCredentials: true });
    const restored = headerLines(again.payload.requests.find((request) => request.url === `${origins.apiOrigin}/api/items`)!);
    expect(restored).toContain("Authorization: Bearer recorded-token");
    expect(again.warnings).toContain(
      "Cookie and Authorization headers from the recording were kept as they are; replace tokens with variables before sharing the collection.",
    );
  });
});
