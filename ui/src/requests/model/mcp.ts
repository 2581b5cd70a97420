// MCP (the model-context protocol over HTTP): the JSON-RPC body of a call, its checks, reading
// answers given as JSON or as an event stream, the session wrapper around a sender, and the
// catalogue of a server's tools, resources and prompts.
import { defaultMcpProtocolVersion, defaultMcpSettings, type McpOperation, type McpSettings } from "./settings";
import { isObject, type JsonObject } from "./json-values";
import { withPlaceholders } from "./json-variables";

const listParamsHint = 'Params (JSON object, optional: {"cursor": "…"})';

export const mcpOperationInfo: Record<McpOperation, { label: string; target: "tool" | "prompt" | "resource" | "none"; body: string }> = {
  "tools/call": { label: "Call tool", target: "tool", body: "Tool arguments (JSON object)" },
  "tools/list": { label: "List tools", target: "none", body: listParamsHint },
  "resources/read": { label: "Read resource", target: "resource", body: "Not used" },
  "resources/list": { label: "List resources", target: "none", body: listParamsHint },
  "resources/templates/list": { label: "List resource templates", target: "none", body: listParamsHint },
  "prompts/get": { label: "Get prompt", target: "prompt", body: "Prompt arguments (JSON object of strings)" },
  "prompts/list": { label: "List prompts", target: "none", body: listParamsHint },
  ping: { label: "Ping", target: "none", body: "Not used" },
};

/** How an MCP request is shown: its operation, and the target when there is one. */
export function mcpRequestTitle(mcp: McpSettings = defaultMcpSettings()): string {
  const target = mcp.target.trim();
  return target === "" ? mcp.operation : `${mcp.operation} ${target}`;
}

export function mcpCallBody(mcp: McpSettings = defaultMcpSettings(), argumentsText = ""): string {
  const args = argumentsText.trim() === "" ? "{}" : argumentsText.trim();
  const head = `{"jsonrpc":"2.0","id":2,"method":${JSON.stringify(mcp.operation)}`;
  switch (mcp.operation) {
    case "tools/call":
    case "prompts/get":
      return `${head},"params":{"name":${JSON.stringify(mcp.target)},"arguments":${args}}}`;
    case "resources/read":
      return `${head},"params":{"uri":${JSON.stringify(mcp.target)}}}`;
    case "ping":
      return `${head}}`;
    default:
      return `${head},"params":${args}}`;
  }
}

const targetMissing: Partial<Record<McpOperation, string>> = {
  "resources/read": "Enter the resource URI to read.",
  "tools/call": "Enter the tool name to call.",
  "prompts/get": "Enter the prompt name to call.",
};

/** The reason the call cannot be sent, or "" when it can. */
export function validateMcpCall(mcp: McpSettings = defaultMcpSettings(), argumentsText = ""): string {
  const missing = targetMissing[mcp.operation];
  if (missing !== undefined && mcp.target.trim() === "") return missing;
  if (argumentsText.trim() === "" || mcp.operation === "ping" || mcp.operation === "resources/read") return "";
  // References that stand for values become strings; those inside longer strings are just text.
  let parsed: unknown;
  try {
    parsed = JSON.parse(withPlaceholders(argumentsText).text);
  } catch {
    return "The arguments are not valid JSON.";
  }
  return isObject(parsed) ? "" : "The arguments must be a JSON object.";
}

function parseOrUndefined(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function looksLikeEventStream(text: string, contentType: string): boolean {
  if (contentType.toLowerCase().includes("text/event-stream")) return true;
  return !text.trimStart().startsWith("{") && /^(?:event|data|id|retry):/m.test(text);
}

/** Every JSON-RPC message of an answer; texts that do not parse are skipped. */
function messagesOf(text: string, contentType: string): unknown[] {
  const parsed: unknown[] = [];
  if (looksLikeEventStream(text, contentType)) {
    for (const block of text.replace(/\r\n?/g, "\n").split(/\n\s*\n/)) {
      const data = block
        .split("\n")
        .filter((line) => line.startsWith("data:"))
        .map((line) => line.slice(5).replace(/^ /, ""))
        .join("\n");
      if (data !== "") parsed.push(parseOrUndefined(data));
    }
  } else {
    parsed.push(parseOrUndefined(text));
  }
  return parsed.flatMap((value) => (Array.isArray(value) ? value : [value]));
}

export interface JsonRpcAnswer {
  result?: unknown;
  error?: { code?: unknown; message?: unknown; [key: string]: unknown };
}

/** The first message with that id and a result or an error, or null. */
export function jsonRpcAnswer(text: string, contentType: string, id: number): JsonRpcAnswer | null {
  for (const message of messagesOf(text, contentType)) {
    if (isObject(message) && message.id === id && ("result" in message || "error" in message)) {
      return message as JsonRpcAnswer;
    }
  }
  return null;
}

export function answerText(answer: JsonRpcAnswer): string {
  if (answer.error !== undefined) return JSON.stringify({ error: answer.error }, null, 2);
  return JSON.stringify(answer.result ?? null, null, 2);
}

export function isToolError(shownText: string): boolean {
  const parsed = parseOrUndefined(shownText);
  return isObject(parsed) && ((parsed.error !== undefined && parsed.error !== null && parsed.error !== false) || parsed.isError === true);
}

// ---- The session wrapper ---------------------------------------------------------------------

export interface McpHeader {
  name: string;
  value: string;
}

/** One HTTP exchange as the wrapper sees it. */
export interface McpExchange {
  method: string;
  url: string;
  headers: McpHeader[];
  body: string;
}

export interface McpReply {
  statusCode: number;
  headers: McpHeader[];
  body: string;
  durationMs: number;
}

/** Lets the wrapper work over any sender: reads and makes the sender's own input and result. */
export interface McpAdapter<I, R> {
  exchangeOf(input: I): McpExchange;
  inputFor(input: I, exchange: McpExchange): I;
  replyOf(result: R): McpReply;
  /** The result with a new status text and body (its size recomputed) and the summed duration. */
  resultWith(result: R, answer: { statusText: string; body: string; durationMs: number }): R;
}

export type McpSend<I, R> = (input: I) => Promise<R>;

/** The shape of the roads' send input and send result, whose bodies are bytes. */
export interface BytesInput {
  method: string;
  url: string;
  headers: McpHeader[];
  body: Uint8Array;
}

export interface BytesResult {
  status: string;
  statusCode: number;
  headers: McpHeader[];
  body: Uint8Array;
  durationMs: number;
}

/** The adapter for senders whose input and result carry their bodies as bytes (UTF-8 here). */
export function bytesAdapter<I extends BytesInput, R extends BytesResult>(): McpAdapter<I, R> {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  return {
    exchangeOf: (input) => ({ method: input.method, url: input.url, headers: input.headers, body: decoder.decode(input.body) }),
    inputFor: (input, exchange) => ({
      ...input,
      method: exchange.method,
      url: exchange.url,
      headers: exchange.headers,
      body: encoder.encode(exchange.body),
    }),
    replyOf: (result) => ({
      statusCode: result.statusCode,
      headers: result.headers,
      body: decoder.decode(result.body),
      durationMs: result.durationMs,
    }),
    resultWith: (result, answer) => ({
      ...result,
      status: answer.statusText,
      body: encoder.encode(answer.body),
      durationMs: answer.durationMs,
    }),
  };
}

export interface McpServerInfo {
  protocolVersion: string;
  serverName: string;
  serverVersion: string;
  capabilities: JsonObject;
  instructions: string;
}

export interface McpOptions {
  protocolVersion?: string;
  onServerInfo?: (info: McpServerInfo) => void;
}

function headerValue(headers: readonly McpHeader[], name: string): string | undefined {
  const lower = name.toLowerCase();
  return headers.find((header) => header.name.toLowerCase() === lower)?.value;
}

function withHeaders(headers: readonly McpHeader[], replaced: readonly McpHeader[]): McpHeader[] {
  const names = new Set(replaced.map((header) => header.name.toLowerCase()));
  return [...headers.filter((header) => !names.has(header.name.toLowerCase())), ...replaced];
}

const initializeFailure = JSON.stringify(
  {
    error: {
      code: 0,
      message:
        "The initialize call got no JSON-RPC response. Check the URL: it should be the MCP endpoint (often /mcp).",
    },
  },
  null,
  2,
);

function isSuccess(status: number): boolean {
  return status >= 200 && status <= 299;
}

function errorCode(answer: JsonRpcAnswer): string {
  return String(answer.error?.code ?? "");
}

type Opened<R> =
  | { ok: true; sessionHeaders: McpHeader[]; info: McpServerInfo; durationMs: number }
  | { ok: false; result: R; reply: McpReply; statusText: string; body: string; durationMs: number };

/** A session over one base input: initialize, the initialized note, calls, and the closing DELETE. */
class McpSession<I, R> {
  durationMs = 0;
  private sessionHeaders: McpHeader[] = [];

  constructor(
    private readonly send: McpSend<I, R>,
    private readonly adapter: McpAdapter<I, R>,
    private readonly input: I,
    private readonly options: McpOptions,
  ) {}

  private get exchange(): McpExchange {
    return this.adapter.exchangeOf(this.input);
  }

  async post(headers: McpHeader[], body: string, method = "POST"): Promise<{ result: R; reply: McpReply }> {
    const result = await this.send(this.adapter.inputFor(this.input, { ...this.exchange, method, headers, body }));
    const reply = this.adapter.replyOf(result);
    this.durationMs += reply.durationMs;
    return { result, reply };
  }

  async call(body: string): Promise<{ result: R; reply: McpReply }> {
    return this.post(this.sessionHeaders, body);
  }

  async open(): Promise<Opened<R>> {
    const version = this.options.protocolVersion?.trim() || defaultMcpProtocolVersion;
    const headers = withHeaders(this.exchange.headers, [
      { name: "Content-Type", value: "application/json" },
      { name: "Accept", value: "application/json, text/event-stream" },
    ]);
    const initialize = JSON.stringify({
      jsonrpc: "2.0",
      id: 1,
      method: "initialize",
      params: { protocolVersion: version, capabilities: {}, clientInfo: { name: "Quelvar", version: "1.0.0" } },
    });
    const { result, reply } = await this.post(headers, initialize);
    const fail = (statusText: string, body: string): Opened<R> => ({
      ok: false,
      result,
      reply,
      statusText,
      body,
      durationMs: this.durationMs,
    });
    if (!isSuccess(reply.statusCode)) return fail(`initialize failed: HTTP ${reply.statusCode}`, reply.body);
    const answer = jsonRpcAnswer(reply.body, headerValue(reply.headers, "content-type") ?? "", 1);
    if (answer === null) return fail("Not an MCP server", initializeFailure);
    if (answer.error !== undefined) return fail(`initialize failed: JSON-RPC ${errorCode(answer)}`, answerText(answer));

    const server = isObject(answer.result) ? answer.result : {};
    const serverInfo = isObject(server.serverInfo) ? server.serverInfo : {};
    const info: McpServerInfo = {
      protocolVersion: typeof server.protocolVersion === "string" ? server.protocolVersion : version,
      serverName: typeof serverInfo.name === "string" ? serverInfo.name : "",
      serverVersion: typeof serverInfo.version === "string" ? serverInfo.version : "",
      capabilities: isObject(server.capabilities) ? server.capabilities : {},
      instructions: typeof server.instructions === "string" ? server.instructions : "",
    };
    const sessionId = headerValue(reply.headers, "mcp-session-id");
    this.sessionHeaders = [
      ...headers,
      ...(sessionId !== undefined ? [{ name: "Mcp-Session-Id", value: sessionId }] : []),
      { name: "MCP-Protocol-Version", value: info.protocolVersion },
    ];
    this.options.onServerInfo?.(info);
    await this.post(this.sessionHeaders, '{"jsonrpc":"2.0","method":"notifications/initialized"}');
    return { ok: true, sessionHeaders: this.sessionHeaders, info, durationMs: this.durationMs };
  }

  /** Ends the session when the server gave it an id; a failure here changes nothing. */
  async close(): Promise<void> {
    if (headerValue(this.sessionHeaders, "mcp-session-id") === undefined) return;
    const headers = this.sessionHeaders.filter((header) => header.name.toLowerCase() !== "content-type");
    try {
      await this.send(this.adapter.inputFor(this.input, { ...this.exchange, method: "DELETE", headers, body: "" }));
    } catch {
      // The session ends on the server's own timer.
    }
  }
}

/** Wraps a sender so that an MCP request runs as one session; failures come back as results. */
export function mcpSessionSender<I, R>(send: McpSend<I, R>, adapter: McpAdapter<I, R>, options: McpOptions = {}) {
  return async (input: I): Promise<R> => {
    const session = new McpSession(send, adapter, input, options);
    try {
      const opened = await session.open();
      if (!opened.ok) {
        return adapter.resultWith(opened.result, {
          statusText: opened.statusText,
          body: opened.body,
          durationMs: opened.durationMs,
        });
      }
      const { result, reply } = await session.call(adapter.exchangeOf(input).body);
      const answered = (statusText: string, body: string) =>
        adapter.resultWith(result, { statusText, body, durationMs: session.durationMs });
      if (!isSuccess(reply.statusCode)) return answered(`HTTP ${reply.statusCode}`, reply.body);
      const answer = jsonRpcAnswer(reply.body, headerValue(reply.headers, "content-type") ?? "", 2);
      if (answer === null) {
        const body = JSON.stringify(
          {
            error: { code: 0, message: "The server answered without a JSON-RPC response to the call." },
            raw: reply.body.slice(0, 4000),
          },
          null,
          2,
        );
        return answered("No MCP response", body);
      }
      const shown = answerText(answer);
      if (answer.error !== undefined) return answered(`JSON-RPC ${errorCode(answer)}`, shown);
      return answered(isToolError(shown) ? "Tool error" : "OK", shown);
    } finally {
      await session.close();
    }
  };
}

export interface McpCatalog {
  server: McpServerInfo | null;
  tools: unknown[];
  resources: unknown[];
  resourceTemplates: unknown[];
  prompts: unknown[];
  errors: string[];
}

const maxPages = 20;

/** The server's tools, resources (with templates) and prompts, page by page. */
export async function mcpCatalog<I, R>(
  send: McpSend<I, R>,
  adapter: McpAdapter<I, R>,
  request: I,
  options: McpOptions = {},
): Promise<McpCatalog> {
  const catalog: McpCatalog = { server: null, tools: [], resources: [], resourceTemplates: [], prompts: [], errors: [] };
  const session = new McpSession(send, adapter, request, options);
  let nextId = 10;
  const fetchList = async (method: string, member: string, into: unknown[]): Promise<string> => {
    let cursor = "";
    for (let page = 0; page < maxPages; page++) {
      const id = nextId++;
      const params = cursor === "" ? {} : { cursor };
      const { reply } = await session.call(JSON.stringify({ jsonrpc: "2.0", id, method, params }));
      if (!isSuccess(reply.statusCode)) return `${method}: HTTP ${reply.statusCode}`;
      const answer = jsonRpcAnswer(reply.body, headerValue(reply.headers, "content-type") ?? "", id);
      if (answer === null) return `${method}: no JSON-RPC response`;
      if (answer.error !== undefined) return `${method}: ${String(answer.error.message ?? "")} (${errorCode(answer)})`;
      const result = isObject(answer.result) ? answer.result : {};
      if (Array.isArray(result[member])) into.push(...(result[member] as unknown[]));
      if (typeof result.nextCursor !== "string" || result.nextCursor === "") return "";
      cursor = result.nextCursor;
    }
    return "";
  };
  try {
    const opened = await session.open();
    if (!opened.ok) {
      catalog.errors.push(opened.statusText);
      return catalog;
    }
    catalog.server = opened.info;
    const capabilities = opened.info.capabilities;
    const note = (error: string) => {
      if (error !== "") catalog.errors.push(error);
      return error === "";
    };
    if (capabilities.tools !== undefined) note(await fetchList("tools/list", "tools", catalog.tools));
    if (capabilities.resources !== undefined && note(await fetchList("resources/list", "resources", catalog.resources))) {
      await fetchList("resources/templates/list", "resourceTemplates", catalog.resourceTemplates);
    }
    if (capabilities.prompts !== undefined) note(await fetchList("prompts/list", "prompts", catalog.prompts));
    return catalog;
  } finally {
    await session.close();
  }
}

function skeletonValue(schema: unknown): unknown {
  const property = isObject(schema) ? schema : {};
  if ("default" in property) return property.default;
  if (Array.isArray(property.enum) && property.enum.length > 0) return property.enum[0];
  const type = Array.isArray(property.type) ? property.type.find((t) => t !== "null") : property.type;
  switch (type) {
    case "integer":
    case "number":
      return 0;
    case "boolean":
      return false;
    case "array":
      return [];
    case "object":
      return {};
    default:
      return "";
  }
}

/** Arguments to start from for a tool's input schema: its required properties (all when none is
 *  required), as two-space JSON. */
export function argumentsSkeleton(inputSchema: unknown): string {
  const schema = isObject(inputSchema) ? inputSchema : {};
  const properties = isObject(schema.properties) ? schema.properties : {};
  const required = Array.isArray(schema.required)
    ? schema.required.filter((name): name is string => typeof name === "string")
    : [];
  const names = required.length > 0 ? required : Object.keys(properties);
  const out: JsonObject = {};
  for (const name of names) out[name] = skeletonValue(properties[name]);
  return JSON.stringify(out, null, 2);
}
