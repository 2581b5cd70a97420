// Records a real page load in Debian's Chromium as a HAR 1.2 file: a local page with 40 images, a
// script and a cross-origin API called three times (one call repeated) with preflights each time.
// Usage: node tests/har/recorder.mjs OUT.har   (prints a summary line; exits non-zero on failure)
import { writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { chromiumFlags, chromiumPath } from "../e2e/browser/chromium.mjs";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", `file://${ui}`).href);
const harValidator = createRequire(`${ui}package.json`)("har-validator");

export const imageCount = 40;
export const apiToken = "Bearer recorded-token";

// A 1×1 PNG.
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");

function listen(handler) {
  const server = createServer(handler);
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function pageHtml(apiOrigin) {
  const images = Array.from({ length: imageCount }, (_, i) => `<img src="/img/${i}.png" width="1" height="1">`).join("\n");
  return `<!doctype html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>Recording</title>
<script src="/app.js"></script></head>
<body>
${images}
<script>
  window.addEventListener("load", async () => {
    const headers = { "X-Client": "recorder", Authorization: ${JSON.stringify(apiToken)} };
    // One call per path, the first one twice: each call is preflighted, as the answer may not be cached.
    for (const path of ["/api/items", "/api/items", "/api/orders?page=1"]) {
      await fetch(${JSON.stringify(apiOrigin)} + path, { headers }).then((r) => r.json());
    }
    window.recorded = true;
  });
</script>
</body></html>`;
}

async function startServers() {
  const api = await listen((req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": req.headers.origin ?? "*",
      "Access-Control-Allow-Headers": "x-client, authorization",
      "Access-Control-Max-Age": "0",
    };
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    res.writeHead(200, { ...cors, "Content-Type": "application/json", "Cache-Control": "no-store" });
    res.end(JSON.stringify({ path: req.url }));
  });
  const apiOrigin = `http://127.0.0.1:${api.address().port}`;
  const page = await listen((req, res) => {
    if (req.url.startsWith("/img/")) {
      res.writeHead(200, { "Content-Type": "image/png" });
      res.end(png);
    } else if (req.url === "/app.js") {
      res.writeHead(200, { "Content-Type": "text/javascript" });
      res.end("window.app = 1;");
    } else {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(pageHtml(apiOrigin));
    }
  });
  return { api, page, apiOrigin, pageOrigin: `http://127.0.0.1:${page.address().port}` };
}

const headerList = (headers = {}) => Object.entries(headers).map(([name, value]) => ({ name, value: String(value) }));

function queryList(url) {
  try {
    return [...new URL(url).searchParams].map(([name, value]) => ({ name, value }));
  } catch {
    return [];
  }
}

/** HAR entries from the Network events of one CDP session, in the order the requests started. */
function entriesFrom(events) {
  const entries = [];
  for (const sent of events.sent) {
    const response = events.responses.get(sent.requestId);
    const finished = events.finished.get(sent.requestId);
    const request = sent.request;
    const timing = response?.timing;
    const wait = timing ? Math.max(0, timing.receiveHeadersEnd - timing.sendEnd) : 0;
    const entry = {
      startedDateTime: new Date(sent.wallTime * 1000).toISOString(),
      time: wait,
      request: {
        method: request.method,
        url: request.url,
        httpVersion: "HTTP/1.1",
        cookies: [],
        headers: headerList(events.extraHeaders.get(sent.requestId) ?? request.headers),
        queryString: queryList(request.url),
        headersSize: -1,
        bodySize: request.postData === undefined ? 0 : Buffer.byteLength(request.postData),
      },
      response: {
        status: response?.status ?? 0,
        statusText: response?.statusText ?? "",
        httpVersion: "HTTP/1.1",
        cookies: [],
        headers: headerList(response?.headers),
        content: { size: finished?.encodedDataLength ?? 0, mimeType: response?.mimeType ?? "x-unknown" },
        redirectURL: "",
        headersSize: -1,
        bodySize: -1,
      },
      cache: {},
      timings: { send: 0, wait, receive: 0 },
      _resourceType: String(sent.type ?? "other").toLowerCase(),
    };
    if (request.postData !== undefined) {
      const type = Object.entries(request.headers).find(([name]) => name.toLowerCase() === "content-type")?.[1] ?? "";
      entry.request.postData = { mimeType: type, text: request.postData };
    }
    entries.push(entry);
  }
  return entries;
}

/** Loads the page in Chromium and returns its HAR, checked against the HAR 1.2 schema. */
export async function recordPageLoad() {
  const servers = await startServers();
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumFlags });
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const events = { sent: [], responses: new Map(), finished: new Map(), extraHeaders: new Map() };
    cdp.on("Network.requestWillBeSent", (event) => events.sent.push(event));
    cdp.on("Network.requestWillBeSentExtraInfo", (event) => events.extraHeaders.set(event.requestId, event.headers));
    cdp.on("Network.responseReceived", (event) => events.responses.set(event.requestId, event.response));
    cdp.on("Network.loadingFinished", (event) => events.finished.set(event.requestId, event));
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await page.goto(`${servers.pageOrigin}/`);
    await page.waitForFunction(() => window.recorded === true);
    const version = browser.version();
    const har = { log: { version: "1.2", creator: { name: "Chromium", version }, pages: [], entries: entriesFrom(events) } };
    await harValidator.har(har);
    return { har, pageOrigin: servers.pageOrigin, apiOrigin: servers.apiOrigin };
  } finally {
    await browser.close();
    servers.api.close();
    servers.page.close();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (out === undefined) {
    console.error("usage: node tests/har/recorder.mjs OUT.har");
    process.exit(2);
  }
  const { har, pageOrigin, apiOrigin } = await recordPageLoad();
  writeFileSync(out, `${JSON.stringify({ ...har, _recorder: { pageOrigin, apiOrigin } }, null, 2)}\n`);
  const types = {};
  for (const entry of har.log.entries) types[entry._resourceType] = (types[entry._resourceType] ?? 0) + 1;
  console.log(`recorded ${har.log.entries.length} entries: ${JSON.stringify(types)}`);
}
