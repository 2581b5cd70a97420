// A stand-in for the Quelvar browser extension in playwright's Chromium: a page script, injected
// before any page script runs, answers the page's bridge messages; its sends are made from Node
// (so they reach the real loopback peers) through an exposed binding. Event streams are pushed
// to the page as they arrive; cancel stops them.
const channel = "quelvar-app-bridge";

function pageScript(channelName) {
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== window.location.origin) return;
    const data = event.data;
    if (!data || data.channel !== channelName || data.direction !== "to-extension") return;
    const reply = (body) => window.postMessage({ channel: channelName, direction: "to-page", id: data.id, ...body }, window.location.origin);
    window.__quelvarExtensionCall(data.call).then(
      (result) => (result && result.__failure ? reply({ ok: false, error: result.__failure }) : reply({ ok: true, result })),
      (error) => reply({ ok: false, error: { code: "request_failed", message: String(error?.message ?? error) } }),
    );
  });
}

function events(text) {
  const blocks = text.split(/\r?\n\r?\n/);
  return {
    rest: blocks.pop(),
    events: blocks
      .map((block) => block.split(/\r?\n/).filter((line) => line.startsWith("data:")).map((line) => line.slice(5).replace(/^ /, "")))
      .filter((data) => data.length > 0)
      .map((data) => ({ event: "", data: data.join("\n"), id: "" })),
  };
}

async function execute(page, request, running) {
  const started = performance.now();
  const controller = new AbortController();
  if (request.callId) running.set(request.callId, controller);
  try {
    const response = await fetch(request.url, {
      method: request.method,
      headers: request.headers.map((h) => [h.name, h.value]),
      body: request.bodyBase64 ? Buffer.from(request.bodyBase64, "base64") : undefined,
      redirect: request.followRedirects ? "follow" : "manual",
      signal: controller.signal,
    });
    const stream = request.callId && (response.headers.get("content-type") ?? "").startsWith("text/event-stream");
    const pieces = [];
    const seen = [];
    let text = "";
    let stopped = false;
    try {
      for await (const piece of response.body ?? []) {
        pieces.push(Buffer.from(piece));
        if (!stream) continue;
        text += Buffer.from(piece).toString("utf8");
        const parsed = events(text);
        text = parsed.rest;
        const atMs = Math.round(performance.now() - started);
        const batch = parsed.events.map((e) => ({ ...e, atMs }));
        if (batch.length === 0) continue;
        seen.push(...batch);
        await page.evaluate(
          ([name, callId, list]) => window.postMessage({ channel: name, direction: "to-page", stream: { callId, events: list } }, window.location.origin),
          [channel, request.callId, batch],
        );
      }
    } catch (error) {
      if (!controller.signal.aborted || !stream) throw error;
      stopped = true;
    }
    const result = {
      bodyBase64: Buffer.concat(pieces).toString("base64"),
      durationMs: Math.round(performance.now() - started),
      headers: [...response.headers].map(([name, value]) => ({ name, value })),
      status: `${response.status} ${response.statusText}`.trim(),
      statusCode: response.status,
      truncated: false,
      droppedHeaders: [],
    };
    if (stream) Object.assign(result, { sseEvents: seen, streamStopped: stopped });
    return result;
  } finally {
    if (request.callId) running.delete(request.callId);
  }
}

/**
 * Installs the extension in a playwright browser context; returns the calls it received. With
 * `unavailable` every execute fails with the code "unavailable", as an extension that lost its
 * connection to the browser does.
 */
export async function installExtension(context, { version = 1, extensionVersion = "1.0.0", unavailable = false } = {}) {
  const calls = [];
  const running = new Map();
  await context.exposeBinding("__quelvarExtensionCall", async ({ page }, call) => {
    calls.push(call);
    switch (call.kind) {
      case "hello":
        return { version, paired: true, extensionVersion };
      case "cancel":
        running.get(call.callId)?.abort();
        return null;
      case "execute":
        if (unavailable) return { __failure: { code: "unavailable", message: "The extension lost its connection to the browser." } };
        return execute(page, call.request, running);
      default:
        throw new Error(`unknown call ${call.kind}`);
    }
  });
  await context.addInitScript(pageScript, channel);
  return calls;
}
