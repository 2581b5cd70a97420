// A model-context-protocol peer for the tests (loopback, port 0): JSON-RPC over POST answered as
// JSON, as event-stream framing, or as an HTML page that no MCP server sends; a session id from
// initialize; tools/list in pages; DELETE ends the session. Every request is logged.
import http from "node:http";

export const mcpSessionId = "mcp-session-7f3a";
const tools = [
  { name: "echo", description: "Echoes its arguments.", inputSchema: { type: "object", properties: { text: { type: "string" } } } },
  { name: "add", description: "Adds two numbers.", inputSchema: { type: "object", properties: { a: { type: "number" }, b: { type: "number" } } } },
  { name: "time", description: "Tells the time.", inputSchema: { type: "object" } },
];
const pageSize = 2;

function result(id, method, params) {
  switch (method) {
    case "initialize":
      return { protocolVersion: "2025-06-18", capabilities: { tools: {} }, serverInfo: { name: "test-peer", version: "1.0.0" } };
    case "tools/list": {
      const start = Number(params?.cursor ?? 0);
      const page = { tools: tools.slice(start, start + pageSize) };
      if (start + pageSize < tools.length) page.nextCursor = String(start + pageSize);
      return page;
    }
    case "tools/call":
      return { content: [{ type: "text", text: JSON.stringify(params?.arguments ?? {}) }], isError: false };
    case "ping":
      return {};
    default:
      return undefined;
  }
}

/** `mode`: "json", "sse" or "html". */
export async function startMcpPeer({ mode = "json" } = {}) {
  const log = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      let message = null;
      try {
        message = body === "" ? null : JSON.parse(body);
      } catch {
        message = null;
      }
      log.push({ method: req.method, path: req.url, headers: req.headers, body, message });
      if (req.method === "DELETE") {
        res.writeHead(req.headers["mcp-session-id"] === mcpSessionId ? 204 : 404);
        res.end();
        return;
      }
      if (mode === "html") {
        res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        res.end("<!doctype html><title>Welcome</title><p>This is a web page.</p>");
        return;
      }
      if (!message || typeof message.method !== "string") {
        res.writeHead(400, { "content-type": "application/json" });
        res.end(JSON.stringify({ jsonrpc: "2.0", id: null, error: { code: -32700, message: "Parse error" } }));
        return;
      }
      const headers = {};
      if (message.method === "initialize") headers["mcp-session-id"] = mcpSessionId;
      else if (req.headers["mcp-session-id"] !== mcpSessionId) {
        res.writeHead(400, { "content-type": "application/json" });
        res.end(JSON.stringify({ jsonrpc: "2.0", id: message.id ?? null, error: { code: -32000, message: "Missing or unknown session" } }));
        return;
      }
      if (message.id === undefined) {
        // A notification: accepted, nothing to answer.
        res.writeHead(202, headers);
        res.end();
        return;
      }
      const value = result(message.id, message.method, message.params);
      const reply = value === undefined
        ? { jsonrpc: "2.0", id: message.id, error: { code: -32601, message: `Method not found: ${message.method}` } }
        : { jsonrpc: "2.0", id: message.id, result: value };
      if (mode === "sse") {
        res.writeHead(200, { ...headers, "content-type": "text/event-stream" });
        res.end(`event: message\ndata: ${JSON.stringify(reply)}\n\n`);
      } else {
        res.writeHead(200, { ...headers, "content-type": "application/json" });
        res.end(JSON.stringify(reply));
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    port,
    url: `http://127.0.0.1:${port}/mcp`,
    log,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}
