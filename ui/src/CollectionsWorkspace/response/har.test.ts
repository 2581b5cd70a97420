// @vitest-environment node
// The HAR export: two responses compared with committed golden files (UPDATE_GOLDEN=1 writes
// them), the credential headers held back, and the file name.
import { readFileSync, writeFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildHar, harFileName, harHttpVersion, type HarSource } from "./har";

const redirected: HarSource = {
  sentAt: "2026-03-04T05:06:07.089Z",
  durationMs: 51,
  sentRequest: {
    method: "POST",
    url: "https://api.example.test/login?next=%2Fhome&lang=en&lang=de",
    headers: [
      { name: "Authorization", value: "Bearer abc" },
      { name: "proxy-authorization", value: "Basic eDp5" },
      { name: "Cookie", value: "sid=1" },
      { name: "X-API-Key", value: "k1" },
      { name: "api-key", value: "k2" },
      { name: "X-Auth-Token", value: "t" },
      { name: "X-Session-Id", value: "kept: only the seven named headers are held back" },
      { name: "Content-Type", value: "application/json" },
      { name: "User-Agent", value: "Quelvar" },
    ],
  },
  replay: { body: new TextEncoder().encode('{"user":"demo"}') },
  status: "302 Found",
  statusCode: 302,
  headers: [
    { name: "Location", value: "/home" },
    { name: "Set-Cookie", value: "sid=2; Path=/" },
    { name: "Content-Type", value: "text/plain; charset=utf-8" },
  ],
  body: "Found. Redirecting to /home",
  bodyBytes: 27,
  timings: {
    blockedMs: 1,
    dnsMs: 2,
    connectMs: 3,
    tlsMs: 4,
    sendMs: 5,
    waitMs: 30,
    downloadMs: 6,
    totalMs: 50,
    connectionReused: false,
    protocol: "HTTP/2",
    redirects: 0,
  },
};

// The server road gives no phases and no protocol; the request carried no body.
const plain: HarSource = {
  sentAt: "2026-03-04T05:06:07.089Z",
  durationMs: 12,
  sentRequest: { method: "GET", url: "http://127.0.0.1:8080/items", headers: [{ name: "authorization", value: "Bearer abc" }] },
  status: "204",
  statusCode: 204,
  headers: [],
  body: "",
  bodyBytes: 0,
};

function matchesGolden(name: string, source: HarSource): void {
  const file = new URL(`./golden/${name}.har.json`, import.meta.url);
  const made = buildHar(source);
  if (process.env.UPDATE_GOLDEN === "1") writeFileSync(file, `${JSON.stringify(made, null, 2)}\n`);
  expect(made).toEqual(JSON.parse(readFileSync(file, "utf8")));
}

describe("buildHar", () => {
  it("a redirect with credentials, a query and a body", () => matchesGolden("redirected", redirected));
  it("an answer without timings, body or reason phrase", () => matchesGolden("plain", plain));

  it("never carries the value of a named credential header, in any case", () => {
    const text = JSON.stringify(buildHar(redirected));
    for (const secret of ["Bearer abc", "eDp5", "sid=1", "sid=2", '"k1"', '"k2"', '"t"']) expect(text).not.toContain(secret);
    const entry = buildHar(plain).log.entries[0];
    expect(entry.request.headers).toEqual([{ name: "authorization", value: "••••••" }]);
    expect(buildHar(plain).log.creator).toEqual({ name: "Quelvar", version: "1" });
    expect(entry.request.httpVersion).toBe("HTTP/1.1");
  });
});

it("keeps a binary body as Base64 and a text body as text", () => {
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xff]);
  const image = { ...plain, headers: [{ name: "Content-Type", value: "image/png" }], raw: png, body: new TextDecoder().decode(png), bodyBytes: png.length };
  expect(buildHar(image).log.entries[0].response.content).toEqual({ size: 9, mimeType: "image/png", text: "iVBORw0KGgr/", encoding: "base64" });
  const text = new TextEncoder().encode("Found. Redirecting to /home");
  expect(buildHar({ ...redirected, raw: text }).log.entries[0].response.content).toEqual(buildHar(redirected).log.entries[0].response.content);
});

describe("harFileName", () => {
  it.each([
    ["2026-03-04T05:06:07.089Z", "response-20260304-050607.har"],
    ["", "response.har"],
    ["not a time", "response.har"],
  ])("%j → %s", (sentAt, name) => {
    expect(harFileName(sentAt)).toBe(name);
  });
});

describe("harHttpVersion", () => {
  it.each([
    [undefined, "HTTP/1.1"],
    ["", "HTTP/1.1"],
    ["http/1.1", "HTTP/1.1"],
    ["HTTP/1.0", "HTTP/1.0"],
    ["HTTP/2", "HTTP/2"],
    ["h2", "HTTP/2"],
    ["H3", "HTTP/3"],
    ["spdy/3", "spdy/3"],
  ])("%j → %s", (protocol, version) => {
    expect(harHttpVersion(protocol)).toBe(version);
  });
});
