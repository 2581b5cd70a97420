// Types of the fake model server for the interface's TypeScript tests.
export interface ModelPeerEntry {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  json: unknown;
  /** A held reply whose client went away before it was answered. */
  closedEarly: boolean;
}

export interface ModelPeer {
  port: number;
  baseUrl: string;
  log: ModelPeerEntry[];
  preflights: Array<{ path: string; headers: Record<string, string | string[] | undefined> }>;
  models: string[];
  cors: string | undefined;
  modelList: { status: number; body: unknown } | undefined;
  chats(): ModelPeerEntry[];
  reply(answer: string | { status: number; body: unknown } | { hold: true }): void;
  refuse(types: string[], answer?: { status?: number; body?: unknown }): void;
  reset(): void;
  close(): Promise<void>;
}

export function startModelPeer(options?: { models?: string[]; cors?: string }): Promise<ModelPeer>;
