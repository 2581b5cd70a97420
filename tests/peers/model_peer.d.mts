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
  chats(): ModelPeerEntry[];
  reply(answer: string | { status: number; body: unknown } | { hold: true }): void;
  reset(): void;
  close(): Promise<void>;
}

export function startModelPeer(options?: { models?: string[] }): Promise<ModelPeer>;
