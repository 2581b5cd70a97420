// WebSocket request settings: sub-protocols, message type, time limit, reconnection and scripts,
// with their defaults and their reader.
import { readShape } from "./shape";

export interface WebsocketSettings {
  protocols: string;
  messageType: string;
  connectionTimeoutMs: number;
  autoReconnect: boolean;
  scripts: { beforeConnect: string; onMessage: string };
}

export function defaultWebsocketSettings(): WebsocketSettings {
  return {
    protocols: "",
    messageType: "text",
    connectionTimeoutMs: 30000,
    autoReconnect: false,
    scripts: { beforeConnect: "", onMessage: "" },
  };
}

export function readWebsocketSettings(stored: unknown): WebsocketSettings {
  return readShape(defaultWebsocketSettings(), stored);
}
