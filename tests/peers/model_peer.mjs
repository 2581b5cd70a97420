// A fake OpenAI-compatible model server for the tests (loopback, port 0): "…/models" lists the
// given models, "…/chat/completions" answers from the replies a test queued, one per call. Every
// request is logged with its body; a held reply stays open until the client goes away.
import http from "node:http";

/**
 * `reply(content)` queues a chat answer whose message content is `content`; `reply({status, body})`
 * queues a raw answer; `reply({hold: true})` queues one that never comes.
 */
export async function startModelPeer({ models = ["tiny"] } = {}) {
  const log = [];
  const replies = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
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
        res.writeHead(status, { "content-type": "application/json" });
        res.end(typeof value === "string" ? value : JSON.stringify(value));
      };
      if (req.method === "GET" && req.url.endsWith("/models")) {
        send(200, { object: "list", data: models.map((id) => ({ id, object: "model" })) });
        return;
      }
      if (req.method !== "POST" || !req.url.endsWith("/chat/completions")) {
        send(404, { error: { message: `no route ${req.method} ${req.url}` } });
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
  return {
    port,
    /** The base address a client is configured with. */
    baseUrl: `http://127.0.0.1:${port}/v1`,
    log,
    chats: () => log.filter((entry) => entry.path.endsWith("/chat/completions")),
    reply: (answer) => replies.push(answer),
    reset: () => {
      log.length = 0;
      replies.length = 0;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
