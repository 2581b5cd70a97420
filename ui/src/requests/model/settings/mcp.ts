// Model-context-protocol request settings: the operation, its target and the protocol version,
// with their defaults and their reader (present only when stored).
import { isObject, textOr } from "../json-values";

export const mcpOperations = [
  "tools/call",
  "tools/list",
  "resources/read",
  "resources/list",
  "resources/templates/list",
  "prompts/get",
  "prompts/list",
  "ping",
] as const;
export type McpOperation = (typeof mcpOperations)[number];

export interface McpSettings {
  operation: McpOperation;
  target: string;
  protocolVersion: string;
}

export const defaultMcpProtocolVersion = "2025-06-18";

export function defaultMcpSettings(): McpSettings {
  return { operation: "tools/call", target: "", protocolVersion: defaultMcpProtocolVersion };
}

export function readMcpSettings(stored: unknown): McpSettings | undefined {
  if (!isObject(stored)) return undefined;
  const fallback = defaultMcpSettings();
  const operation = mcpOperations.find((name) => name === stored.operation) ?? fallback.operation;
  const version = textOr(stored.protocolVersion).trim();
  return {
    operation,
    target: textOr(stored.target),
    protocolVersion: version === "" ? fallback.protocolVersion : version,
  };
}
