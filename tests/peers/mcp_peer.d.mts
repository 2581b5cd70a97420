// Types of the MCP peer for the interface's TypeScript tests.
export interface McpPeerEntry {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  message: { jsonrpc?: string; id?: number | string | null; method?: string; params?: Record<string, unknown> } | null;
}

export interface McpPeer {
  port: number;
  url: string;
  log: McpPeerEntry[];
  close(): Promise<void>;
}

export const mcpSessionId: string;
export function startMcpPeer(options?: { mode?: "json" | "sse" | "html" }): Promise<McpPeer>;
