// HAR recordings built by hand, so that every count is known: what is skipped and counted, the
// header lists, bodies, folders by host and path, names, the collection name and redoing the import.
import { describe, expect, it } from "vitest";
import { harRequestName, readHar } from "./har";
import { redoHar } from "./pipeline";
import { failureOf, headerLines, importCollection, importTime, requestNamed, settingsOf } from "./testing";

interface EntryInput {
  method?: string;
  url: string;
  type?: string;
  headers?: [string, string][];
  postData?: Record<string, unknown>;
}

function entry({ method = "GET", url, type, headers = [], postData }: EntryInput) {
  return {
    startedDateTime: "2026-02-03T04:05:06.000Z",
    time: 1,
    request: {
      method,
      url,
      httpVersion: "HTTP/1.1",
      headers: headers.map(([name, value]) => ({ name, value })),
      queryString: [],
      cookies: [],
      headersSize: -1,
      bodySize: -1,
      ...(postData === undefined ? {} : { postData }),
    },
    response: { status: 200, statusText: "OK", httpVersion: "HTTP/1.1", headers: [], cookies: [], content: { size: 0, mimeType: "text/plain" }, redirectURL: "", headersSize: -1, bodySize: -1 },
    cache: {},
    timings: { send: 0, wait: 0, receive: 0 },
    ...(type === undefined ? {} : { _resourceType: type }),
  };
}

function har(entries: object[], creator = { name: "Hand", version: "1" }) {
  return JSON.stringify({ log: { version: "1.2", creator, entries } });
}

const pageLoad = () =>
  har([
    entry({ url: "https://shop.example.com/", type: "document" }),
    ...Array.from({ length: 40 }, (_, i) => entry({ url: `https://shop.example.com/img/${i}.png`, type: "Image" })),
    ...Array.from({ length: 3 }, () => entry({ method: "OPTIONS", url: "https://shop.example.com/api/items" })),
    entry({ url: "https://shop.example.com/api/items", type: "xhr", headers: [["Authorization", "Bearer t0ken"], ["Accept", "application/json"]] }),
    entry({ url: "https://shop.example.com/api/items", type: "xhr", headers: [["Accept", "application/json"]] }),
  ]);

describe("the hand-built page load", () => {
  it("imports the API call and the page, with the counts", () => {
    const result = importCollection(pageLoad(), "shop.har");
    expect(result.format).toBe("har");
    expect(result.payload.requests.map((r) => r.name)).toEqual(["GET /", "GET /api/items"]);
    expect(result.warnings).toEqual([
      "43 static asset or preflight request(s) were skipped.",
      "1 repeated request(s) were imported once.",
      "1 Cookie / Authorization header(s) were left out; the recording's session is not copied.",
      "Response bodies are not imported.",
    ]);
    expect(headerLines(requestNamed(result, "GET /api/items"))).toEqual(["Accept: application/json"]);
    expect(result.har?.options).toEqual({ keepDuplicates: false, keepCredentials: false });
  });

  it("brings the credentials back when redone with keepCredentials", () => {
    const first = importCollection(pageLoad(), "shop.har");
    const again = redoHar(first, { keepCredentials: true });
    expect(headerLines(requestNamed(again, "GET /api/items"))).toEqual(["Authorization: Bearer t0ken", "Accept: application/json"]);
    expect(again.warnings).toContain(
      "Cookie and Authorization headers from the recording were kept as they are; replace tokens with variables before sharing the collection.",
    );
    expect(again.warnings.some((w) => w.includes("were left out"))).toBe(false);
    expect(again.har?.options).toEqual({ keepDuplicates: false, keepCredentials: true });
    expect(again.payload.exportedAt).toBe(first.payload.exportedAt);
    // Only the options changed: the first result stays as it was.
    expect(first.har?.options.keepCredentials).toBe(false);
  });

  it("keeps the repeat when redone with keepDuplicates", () => {
    const again = redoHar(importCollection(pageLoad(), "shop.har"), { keepDuplicates: true });
    expect(again.payload.requests.map((r) => r.name)).toEqual(["GET /", "GET /api/items", "GET /api/items"]);
    expect(again.warnings.some((w) => w.includes("repeated"))).toBe(false);
  });
});

describe("HAR entries", () => {
  it.each(["image", "font", "stylesheet", "script", "media", "manifest", "texttrack", "ping", "preflight", "websocket"])(
    "skips and counts the resource type %s",
    (type) => {
      const result = importCollection(har([entry({ url: "https://h/a", type }), entry({ url: "https://h/api", type: "fetch" })]));
      expect(result.payload.requests.map((r) => r.url)).toEqual(["https://h/api"]);
      expect(result.warnings[0]).toBe("1 static asset or preflight request(s) were skipped.");
    },
  );

  it("ignores entries that are not http(s) without counting them", () => {
    const result = importCollection(
      har([entry({ url: "data:image/png;base64,AAAA" }), entry({ url: "chrome-extension://x/y.js" }), entry({ url: "not a url" }), entry({ url: "http://h/ok" })]),
    );
    expect(result.payload.requests.map((r) => r.url)).toEqual(["http://h/ok"]);
    expect(result.warnings).toEqual(["Response bodies are not imported."]);
  });

  it("drops transfer headers silently and counts every credential header", () => {
    const result = importCollection(
      har([
        entry({
          url: "https://h/a",
          headers: [
            [":authority", "h"],
            ["Host", "h"],
            ["Content-Length", "2"],
            ["Connection", "keep-alive"],
            ["Accept-Encoding", "gzip"],
            ["cookie", "s=1"],
            ["Proxy-Authorization", "Basic x"],
            ["X-Kept", "yes"],
          ],
        }),
      ]),
    );
    expect(headerLines(result.payload.requests[0])).toEqual(["X-Kept: yes"]);
    expect(result.warnings).toContain("2 Cookie / Authorization header(s) were left out; the recording's session is not copied.");
  });

  it.each([
    ["JSON text", { mimeType: "application/json", text: '{"a":1}' }, "raw", "JSON", '{"a":1}'],
    ["XML text", { mimeType: "text/xml", text: "<a/>" }, "raw", "XML", "<a/>"],
    ["text without a type that opens like JSON", { text: "[1]" }, "raw", "JSON", "[1]"],
    ["plain text", { mimeType: "text/plain", text: "hi" }, "raw", "Text", "hi"],
    ["urlencoded params", { mimeType: "application/x-www-form-urlencoded", params: [{ name: "a", value: "1" }, { name: "b", value: "x y" }], text: "a=1&b=x+y" }, "x-www-form-urlencoded", "JSON", "a=1\nb=x y"],
    ["urlencoded text without params", { mimeType: "application/x-www-form-urlencoded; charset=UTF-8", text: "a=1&b=x%20y&c=%zz" }, "x-www-form-urlencoded", "JSON", "a=1\nb=x y\nc=%zz"],
    ["multipart params", { mimeType: "multipart/form-data; boundary=b", params: [{ name: "a", value: "1" }, { name: "f", fileName: "f.txt" }] }, "form-data", "JSON", "a=1\nf=@f.txt"],
    ["multipart text only, sent as written", { mimeType: "multipart/form-data; boundary=b", text: "--b\r\n…" }, "raw", "Text", "--b\r\n…"],
    ["no text", { mimeType: "application/json", text: "" }, "none", "JSON", ""],
  ])("reads a body: %s", (_, postData, mode, format, body) => {
    const request = importCollection(har([entry({ method: "POST", url: "https://h/p", postData })])).payload.requests[0];
    expect(settingsOf(request).http.bodyMode).toBe(mode);
    expect(settingsOf(request).http.rawFormat).toBe(format);
    expect(request.body).toBe(body);
  });

  it("files requests in host and path folders", () => {
    const result = importCollection(
      har([
        entry({ url: "https://a.example/api/v1/users?page=2" }),
        entry({ url: "https://a.example/api/v1/orders" }),
        entry({ url: "http://b.example:8080/status" }),
        entry({ url: "https://a.example/api/health" }),
      ]),
    );
    const folders = result.payload.folders.map((f) => [f.id, f.name, f.parentId, f.sortOrder]);
    expect(folders).toEqual([
      ["har-folder-1", "a.example", "", 0],
      ["har-folder-2", "api", "har-folder-1", 0],
      ["har-folder-3", "v1", "har-folder-2", 0],
      ["har-folder-4", "b.example:8080", "", 1],
    ]);
    expect(result.payload.requests.map((r) => [r.name, r.folderId, r.sortOrder])).toEqual([
      ["GET /api/v1/users?page=2", "har-folder-3", 0],
      ["GET /api/v1/orders", "har-folder-3", 1],
      ["GET /status", "har-folder-4", 0],
      ["GET /api/health", "har-folder-2", 1],
    ]);
    expect(result.payload.requests[0].docsMarkdown).toBe("Recorded 2026-02-03T04:05:06.000Z.");
    expect(settingsOf(result.payload.requests[0]).http.authMode).toBe("Inherit auth");
  });

  it("names the collection after its one host, else after the file", () => {
    const one = importCollection(har([entry({ url: "https://api.example.com/a" })]), "rec.har");
    expect(one.payload.collection).toMatchObject({ name: "api.example.com", description: "Imported from rec.har (recorded with Hand 1)" });
    const two = har([entry({ url: "https://a.example/a" }), entry({ url: "https://b.example/b" })]);
    expect(importCollection(two, "session.har").payload.collection.name).toBe("session");
    expect(importCollection(two, "").payload.collection).toMatchObject({ name: "HAR import", description: "(recorded with Hand 1)" });
  });

  it("refuses a recording without API requests, and what is no HAR", () => {
    expect(failureOf(() => importCollection(har([entry({ url: "https://h/i.png", type: "image" })]), "img.har"))).toBe(
      "img.har has no API requests to import.",
    );
    const context = { file: "x", fileName: "x", options: {}, now: importTime };
    expect(failureOf(() => readHar({ log: {} }, context))).toBe("This is not a HAR file.");
  });
});

describe("harRequestName", () => {
  it.each([
    [79, 79],
    [80, 80],
    [81, 78],
  ])("a name of %i characters is %i long", (length, expected) => {
    const path = `/${"p".repeat(length - "GET /".length)}`;
    const name = harRequestName("GET", new URL(`https://h${path}`));
    expect(name).toHaveLength(expected);
    if (length > 80) expect(name).toBe(`GET /${"p".repeat(72)}…`);
  });
});
