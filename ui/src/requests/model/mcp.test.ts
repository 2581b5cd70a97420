// @vitest-environment node
// MCP bodies and checks as tables; the session wrapper and the catalogue against a real MCP peer
// on a loopback port, sent with fetch.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import {
  argumentsSkeleton,
  isToolError,
  jsonRpcAnswer,
  mcpCallBody,
  mcpCatalog,
  mcpRequestTitle,
  mcpSessionSender,
  validateMcpCall,
  bytesAdapter,
  type BytesInput,
  type BytesResult,
} from "./mcp";
import type { McpOperation, McpSettings } from "./settings";

const mcp = (operation: McpOperation, target = ""): McpSettings => ({ operation, target, protocolVersion: "2025-06-18" });

describe("mcpCallBody", () => {
  it.each([
    [mcp("tools/call", 'say "hi"'), ' {"a": 1} ', '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"say \\"hi\\"","arguments":{"a": 1}}}'],
    [mcp("prompts/get", "p"), "", '{"jsonrpc":"2.0","id":2,"method":"prompts/get","params":{"name":"p","arguments":{}}}'],
    [mcp("resources/read", "file:///a"), "ignored", '{"jsonrpc":"2.0","id":2,"method":"resources/read","params":{"uri":"file:///a"}}'],
    [mcp("ping"), "{}", '{"jsonrpc":"2.0","id":2,"method":"ping"}'],
    [mcp("tools/list"), '{"cursor":"c"}', '{"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"c"}}'],
    [mcp("resources/templates/list"), "  ", '{"jsonrpc":"2.0","id":2,"method":"resources/templates/list","params":{}}'],
  ])("%j with %j", (settings, args, body) => {
    expect(mcpCallBody(settings, args)).toBe(body);
  });

  it("shows a request as its operation and target", () => {
    expect(mcpRequestTitle(mcp("tools/call", "  add "))).toBe("tools/call add");
    expect(mcpRequestTitle(mcp("ping"))).toBe("ping");
  });
});

describe("validateMcpCall", () => {
  it.each([
    [mcp("tools/call"), "{}", "Enter the tool name to call."],
    [mcp("prompts/get", " "), "", "Enter the prompt name to call."],
    [mcp("resources/read"), "", "Enter the resource URI to read."],
    [mcp("tools/call", "t"), '{"a": {{x}}}', ""],
    [mcp("tools/call", "t"), '{"a": "{{ x }}", "b": {{y}}}', ""],
    [mcp("tools/call", "t"), '{"q": "from {{a}} to {{b}}", "n": [{{c}}]}', ""],
    [mcp("tools/call", "t"), "{{args}}", "The arguments must be a JSON object."],
    [mcp("tools/call", "t"), "", ""],
    [mcp("tools/call", "t"), "{a:", "The arguments are not valid JSON."],
    [mcp("tools/call", "t"), "[1]", "The arguments must be a JSON object."],
    [mcp("tools/list"), "null", "The arguments must be a JSON object."],
    [mcp("ping"), "nonsense", ""],
    [mcp("resources/read", "u"), "nonsense", ""],
  ])("%j with %j gives %j", (settings, args, message) => {
    expect(validateMcpCall(settings, args)).toBe(message);
  });
});

describe("reading answers", () => {
  it.each([
    ["plain JSON", '{"jsonrpc":"2.0","id":2,"result":{"ok":1}}', "application/json", { result: { ok: 1 } }],
    ["a batch", '[{"id":1,"result":0},{"id":2,"error":{"code":-1}}]', "", { error: { code: -1 } }],
    ["an event stream", 'event: message\r\ndata: {"id":3}\r\n\r\ndata: {"id":2,\ndata:  "result":"x"}\n\n', "text/event-stream", { result: "x" }],
    ["stream framing without the type", 'data: {"id":2,"result":[]}\n\n', "text/plain", { result: [] }],
    ["a notification only", '{"jsonrpc":"2.0","method":"n"}', "application/json", null],
    ["another id", '{"id":"2","result":1}', "application/json", null],
    ["HTML", "<html>hi</html>", "text/html", null],
    ["broken stream data", "data: {oops\n\ndata: {\"id\":2,\"result\":5}\n\n", "text/event-stream", { result: 5 }],
  ])("finds the answer in %s", (_, text, type, expected) => {
    const answer = jsonRpcAnswer(text, type, 2);
    if (expected === null) expect(answer).toBeNull();
    else expect(answer).toMatchObject(expected);
  });

  it.each([
    ['{"isError": true}', true],
    ['{"error": {"x": 1}}', true],
    ['{"error": false}', false],
    ['{"isError": "yes"}', false],
    ["[1]", false],
    ["null", false],
  ])("isToolError(%s) is %s", (text, expected) => {
    expect(isToolError(text)).toBe(expected);
  });
});

describe("argumentsSkeleton", () => {
  it.each([
    [
      { properties: { a: { type: "integer" }, b: { type: "string" }, c: { type: ["null", "boolean"] } }, required: ["a", "c"] },
      { a: 0, c: false },
    ],
    [
      { properties: { d: { type: "number", default: 5 }, e: { enum: ["x", "y"] }, f: { type: "array" }, g: { type: "object" }, h: {} } },
      { d: 5, e: "x", f: [], g: {}, h: "" },
    ],
    [{ required: ["missing"] }, { missing: "" }],
    [null, {}],
    ["schema", {}],
  ])("of %j", (schema, expected) => {
    const text = argumentsSkeleton(schema);
    expect(JSON.parse(text)).toEqual(expected);
    expect(text).toBe(JSON.stringify(expected, null, 2));
  });
});

// ---- a real peer ------------------------------------------------------------------------------

interface Logged {
  method: string;
  headers: IncomingMessage["headers"];
  body: string;
}

type Mode = "json" | "sse" | "html" | "init-500" | "init-error" | "no-session" | "call-404" | "call-silent";

let server: Server;
let base = "";
let log: Logged[] = [];
let mode: Mode = "json";

function answer(res: import("node:http").ServerResponse, message: object, headers: Record<string, string> = {}) {
  if (mode === "sse") {
    res.writeHead(200, { "content-type": "text/event-stream", ...headers });
    res.end(`event: message\ndata: ${JSON.stringify(message)}\n\n`);
  } else {
    res.writeHead(200, { "content-type": "application/json", ...headers });
    res.end(JSON.stringify(message));
  }
}

const toolPages: Record<string, object> = {
  "": { tools: [{ name: "add" }], nextCursor: "p2" },
  p2: { tools: [{ name: "echo" }], nextCursor: "" },
};

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk: Buffer) => (body += chunk.toString()));
    req.on("end", () => {
      log.push({ method: req.method ?? "", headers: req.headers, body });
      if (req.method === "DELETE") {
        res.writeHead(204).end();
        return;
      }
      const message = JSON.parse(body) as { id?: number; method: string; params?: { cursor?: string; name?: string } };
      if (message.method === "initialize") {
        if (mode === "html") {
          res.writeHead(200, { "content-type": "text/html" }).end("<html><body>Welcome</body></html>");
        } else if (mode === "init-500") {
          res.writeHead(500, { "content-type": "text/plain" }).end("down");
        } else if (mode === "init-error") {
          answer(res, { jsonrpc: "2.0", id: 1, error: { code: -32602, message: "bad version" } }, { "mcp-session-id": "s-err" });
        } else {
          answer(
            res,
            {
              jsonrpc: "2.0",
              id: 1,
              result: {
                protocolVersion: "2025-03-26",
                serverInfo: { name: "peer", version: "9" },
                capabilities: { tools: {}, resources: {}, prompts: {} },
                instructions: "be nice",
              },
            },
            mode === "no-session" ? {} : { "mcp-session-id": "sess-1" },
          );
        }
        return;
      }
      if (message.method === "notifications/initialized") {
        res.writeHead(202).end();
        return;
      }
      if (mode === "call-404") {
        res.writeHead(404, { "content-type": "text/plain" }).end("no such endpoint");
        return;
      }
      if (mode === "call-silent") {
        res.writeHead(200, { "content-type": "application/json" }).end('{"jsonrpc":"2.0","method":"log"}');
        return;
      }
      switch (message.method) {
        case "tools/call":
          answer(res, {
            jsonrpc: "2.0",
            id: message.id,
            result: { content: [{ type: "text", text: "3" }], isError: message.params?.name === "fail" },
          });
          return;
        case "tools/list":
          answer(res, { jsonrpc: "2.0", id: message.id, result: toolPages[message.params?.cursor ?? ""] });
          return;
        case "resources/list":
          answer(res, { jsonrpc: "2.0", id: message.id, result: { resources: [{ uri: "file:///a" }] } });
          return;
        case "resources/templates/list":
          res.writeHead(500).end();
          return;
        case "prompts/list":
          answer(res, { jsonrpc: "2.0", id: message.id, error: { code: -32601, message: "Method not found" } });
          return;
        default:
          answer(res, { jsonrpc: "2.0", id: message.id, error: { code: -32601, message: "unknown" } });
      }
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/mcp`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

// The roads' records as far as the wrapper reads them: bodies are bytes.
interface Input extends BytesInput {
  timeoutMs: number;
}

interface Sent extends BytesResult {
  sentVia: string;
}

const adapter = bytesAdapter<Input, Sent>();
const decode = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

async function send(input: Input): Promise<Sent> {
  const response = await fetch(input.url, {
    method: input.method,
    headers: input.headers.map((h) => [h.name, h.value] as [string, string]),
    body: input.method === "DELETE" ? undefined : new TextDecoder().decode(input.body),
    signal: AbortSignal.timeout(input.timeoutMs),
  });
  return {
    statusCode: response.status,
    status: `${response.status}`,
    headers: [...response.headers].map(([name, value]) => ({ name, value })),
    body: new Uint8Array(await response.arrayBuffer()),
    durationMs: 5,
    sentVia: "local",
  };
}

function callInput(settings: McpSettings, args = ""): Input {
  return {
    method: "POST",
    url: base,
    headers: [
      { name: "content-type", value: "text/plain" },
      { name: "ACCEPT", value: "*/*" },
      { name: "X-Api-Key", value: "k" },
    ],
    body: new TextEncoder().encode(mcpCallBody(settings, args)),
    timeoutMs: 10_000,
  };
}

describe("mcpSessionSender against a peer", () => {
  it.each(["json", "sse"] as const)("runs initialize, initialized, the call and DELETE (%s answers)", async (answerMode) => {
    mode = answerMode;
    log = [];
    const seen: unknown[] = [];
    const run = mcpSessionSender(send, adapter, { onServerInfo: (info) => seen.push(info) });
    const result = await run(callInput(mcp("tools/call", "add"), '{"a": 1}'));

    expect(log.map((l) => [l.method, l.body === "" ? "" : JSON.parse(l.body).method])).toEqual([
      ["POST", "initialize"],
      ["POST", "notifications/initialized"],
      ["POST", "tools/call"],
      ["DELETE", ""],
    ]);
    const init = JSON.parse(log[0].body);
    expect(init).toEqual({
      jsonrpc: "2.0",
      id: 1,
      method: "initialize",
      params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "Quelvar", version: "1.0.0" } },
    });
    expect(log[0].headers).toMatchObject({ "content-type": "application/json", accept: "application/json, text/event-stream", "x-api-key": "k" });
    expect(log[0].headers["mcp-session-id"]).toBeUndefined();
    expect(log[1].headers).toMatchObject({ "mcp-session-id": "sess-1", "mcp-protocol-version": "2025-03-26" });
    expect(JSON.parse(log[2].body)).toMatchObject({ id: 2, params: { name: "add", arguments: { a: 1 } } });
    expect(log[2].headers["mcp-session-id"]).toBe("sess-1");
    expect(log[3].headers["mcp-session-id"]).toBe("sess-1");
    expect(log[3].headers["content-type"]).toBeUndefined();

    expect(result.status).toBe("OK");
    expect(decode(result.body)).toBe(JSON.stringify({ content: [{ type: "text", text: "3" }], isError: false }, null, 2));
    expect(result.durationMs).toBe(15);
    expect(result.sentVia).toBe("local");
    expect(seen).toEqual([
      { protocolVersion: "2025-03-26", serverName: "peer", serverVersion: "9", capabilities: { tools: {}, resources: {}, prompts: {} }, instructions: "be nice" },
    ]);
  });

  it.each<[Mode, McpSettings, string, (body: string) => void, string[]]>([
    [
      "html",
      mcp("tools/call", "add"),
      "Not an MCP server",
      (body) => expect(JSON.parse(body).error.message).toMatch(/^The initialize call got no JSON-RPC response/),
      ["initialize"],
    ],
    ["init-500", mcp("tools/call", "add"), "initialize failed: HTTP 500", (body) => expect(body).toBe("down"), ["initialize"]],
    [
      "init-error",
      mcp("tools/call", "add"),
      "initialize failed: JSON-RPC -32602",
      (body) => expect(JSON.parse(body)).toEqual({ error: { code: -32602, message: "bad version" } }),
      ["initialize"],
    ],
    ["json", mcp("tools/call", "fail"), "Tool error", (body) => expect(JSON.parse(body).isError).toBe(true), ["initialize", "notifications/initialized", "tools/call", "DELETE"]],
    ["json", mcp("ping"), "JSON-RPC -32601", (body) => expect(JSON.parse(body).error.code).toBe(-32601), ["initialize", "notifications/initialized", "ping", "DELETE"]],
    ["call-404", mcp("tools/list"), "HTTP 404", (body) => expect(body).toBe("no such endpoint"), ["initialize", "notifications/initialized", "tools/list", "DELETE"]],
    [
      "call-silent",
      mcp("tools/list"),
      "No MCP response",
      (body) => expect(JSON.parse(body)).toEqual({
        error: { code: 0, message: "The server answered without a JSON-RPC response to the call." },
        raw: '{"jsonrpc":"2.0","method":"log"}',
      }),
      ["initialize", "notifications/initialized", "tools/list", "DELETE"],
    ],
    ["no-session", mcp("tools/call", "add"), "OK", () => undefined, ["initialize", "notifications/initialized", "tools/call"]],
  ])("with a %s peer and %j gives %j", async (peerMode, settings, status, checkBody, exchanges) => {
    mode = peerMode;
    log = [];
    const result = await mcpSessionSender(send, adapter)(callInput(settings));
    expect(result.status).toBe(status);
    checkBody(decode(result.body));
    expect(log.map((l) => (l.method === "DELETE" ? "DELETE" : JSON.parse(l.body).method))).toEqual(exchanges);
  });
});

describe("mcpCatalog against a peer", () => {
  it("lists tools page by page, resources, and notes failures per capability", async () => {
    mode = "json";
    log = [];
    const catalog = await mcpCatalog(send, adapter, callInput(mcp("tools/list")));
    expect(catalog.server?.serverName).toBe("peer");
    expect(catalog.tools).toEqual([{ name: "add" }, { name: "echo" }]);
    expect(catalog.resources).toEqual([{ uri: "file:///a" }]);
    expect(catalog.resourceTemplates).toEqual([]);
    expect(catalog.prompts).toEqual([]);
    expect(catalog.errors).toEqual(["prompts/list: Method not found (-32601)"]);
    const calls = log.filter((l) => l.body !== "").map((l) => JSON.parse(l.body));
    expect(calls.slice(2).map((c) => [c.id, c.method, c.params])).toEqual([
      [10, "tools/list", {}],
      [11, "tools/list", { cursor: "p2" }],
      [12, "resources/list", {}],
      [13, "resources/templates/list", {}],
      [14, "prompts/list", {}],
    ]);
    expect(log.at(-1)?.method).toBe("DELETE");
  });

  it("gives the initialize failure as its error and sends no DELETE", async () => {
    mode = "html";
    log = [];
    const catalog = await mcpCatalog(send, adapter, callInput(mcp("tools/list")));
    expect(catalog).toMatchObject({ server: null, errors: ["Not an MCP server"], tools: [] });
    expect(log.map((l) => l.method)).toEqual(["POST"]);
  });
});
