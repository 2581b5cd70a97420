// A fake OpenAI-compatible model server for the tests (loopback, port 0): "…/models" lists the
// given models, "…/chat/completions" answers from the replies a test queued, one per call, or
// refuses answer formats as a test says. Every request is logged with its body; a held reply
// stays open until the client goes away. CORS is off unless a test names the page's origin.
import http from "node:http";

/**
 * `reply(content)` queues a chat answer whose message content is `content`; `reply({status, body})`
 * queues a raw answer (a text body is sent as it is); `reply({hold: true})` queues one that never
 * comes. `refuse(types, {status, body})` answers every chat whose response_format has one of
 * `types` ("json_object", "json_schema") that way without using the queue. `cors` (an origin, or
 * undefined for no CORS headers at all) answers preflights and adds the allow headers.
 * `modelList` ({status, body}) replaces the model list's answer.
 */
export async function startModelPeer({ models = ["tiny"], cors } = {}) {
  const log = [];
  const preflights = [];
  const replies = [];
  const peer = { models, cors, refusal: undefined, modelList: undefined };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      const allow = peer.cors ? { "access-control-allow-origin": peer.cors, vary: "Origin" } : {};
      if (req.method === "OPTIONS") {
        preflights.push({ path: req.url, headers: req.headers });
        res.writeHead(204, peer.cors ? { ...allow, "access-control-allow-methods": "GET, POST", "access-control-allow-headers": "content-type" } : {});
        res.end();
        return;
      }
      const body = Buffer.concat(chunks).toString("utf8");
      let json = null;
      try {
        json = body === "" ? null : JSON.parse(body);
      } catch {
        json = null;
      }
      const entry = { method: req.method, path: req.url, headers: req.headers, body, json, closedEarly: false };
      log.push(entry);
      const send = (status, value) => {
        res.writeHead(status, { "content-type": "application/json", ...allow });
        res.end(typeof value === "string" ? value : JSON.stringify(value));
      };
      if (req.method === "GET" && req.url.endsWith("/models")) {
        if (peer.modelList) send(peer.modelList.status, peer.modelList.body);
        else send(200, { object: "list", data: peer.models.map((id) => ({ id, object: "model" })) });
        return;
      }
      if (req.method !== "POST" || !req.url.endsWith("/chat/completions")) {
        send(404, { error: { message: `no route ${req.method} ${req.url}` } });
        return;
      }
      const format = json?.response_format?.type;
      if (peer.refusal && format !== undefined && peer.refusal.types.includes(format)) {
        send(peer.refusal.status, peer.refusal.body);
        return;
      }
      const next = replies.shift();
      if (next === undefined) {
        send(500, { error: { message: "the test queued no reply" } });
      } else if (typeof next === "string") {
        send(200, {
          id: `chatcmpl-${log.length}`,
          object: "chat.completion",
          model: json?.model ?? "",
          choices: [{ index: 0, message: { role: "assistant", content: next }, finish_reason: "stop" }],
        });
      } else if (next.hold) {
        res.on("close", () => {
          entry.closedEarly = !res.writableEnded;
        });
      } else {
        send(next.status, next.body);
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return Object.assign(peer, {
    port,
    /** The base address a client is configured with. */
    baseUrl: `http://127.0.0.1:${port}/v1`,
    log,
    preflights,
    chats: () => log.filter((entry) => entry.path.endsWith("/chat/completions")),
    reply: (answer) => replies.push(answer),
    refuse: (types, { status = 400, body = { error: "json_schema not supported" } } = {}) => {
      peer.refusal = { types, status, body };
    },
    reset: () => {
      log.length = 0;
      preflights.length = 0;
      replies.length = 0;
      peer.refusal = undefined;
      peer.modelList = undefined;
      peer.models = models;
      peer.cors = cors;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  });
}
