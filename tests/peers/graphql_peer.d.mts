// Types of the GraphQL peer for the interface's TypeScript tests.
export interface GraphqlPeerEntry {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

export interface GraphqlPeer {
  port: number;
  url: string;
  log: GraphqlPeerEntry[];
  close(): Promise<void>;
}

export const sdl: string;
export function introspectionCounts(): { types: number; directives: number };
export function startGraphqlPeer(): Promise<GraphqlPeer>;
