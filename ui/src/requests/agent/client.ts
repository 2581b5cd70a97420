// The local agent client as the rest of the interface uses it: status, HTTP and gRPC execution,
// disconnecting, and dropping the page-wide state; `pageAgent` is the client on the page's own
// environment, the one the roads call.
import type { DesktopAgent, DesktopAgentStatus } from "../roads/desktop";
import type { GrpcRequest, GrpcResponse, ReflectionRequest, ReflectionResponse } from "../roads/types";
import { plainCall } from "./calls";
import { pageEnvironment, storeToken, type AgentEnvironment } from "./environment";
import { execute } from "./execute";
import { dropPairing } from "./pairing";
import { agentRequest } from "./request";
import { dropStatusCache, status } from "./status";

export { execute, status };

export async function grpcExecute(request: GrpcRequest, env: AgentEnvironment = pageEnvironment()): Promise<GrpcResponse> {
  return (await plainCall(env, "/v1/grpc/execute", JSON.stringify(request), "grpc")) as unknown as GrpcResponse;
}

export async function grpcInspect(request: ReflectionRequest, env: AgentEnvironment = pageEnvironment()): Promise<ReflectionResponse> {
  return (await plainCall(env, "/v1/grpc/inspect", JSON.stringify(request), "grpc")) as unknown as ReflectionResponse;
}

/** Forgets the pairing at the agent (when one answers) and here. */
export async function disconnect(env: AgentEnvironment = pageEnvironment()): Promise<void> {
  const agent = await status(true, env);
  if (agent.available) await agentRequest(env, agent.port, "/v1/pair", { method: "DELETE" }).catch(() => {});
  storeToken(env, "");
  dropStatusCache();
}

/** Drops the status cache and the pairing in progress (after another pairing stored its token). */
export function resetCaches(): void {
  dropStatusCache();
  dropPairing();
}

export const pageAgent: DesktopAgent & { status(force?: boolean): Promise<DesktopAgentStatus> } = {
  status: (force = false) => status(force, pageEnvironment()),
  execute: (input, stream) => execute(input, pageEnvironment(), stream),
  grpcExecute: (request) => grpcExecute(request),
  grpcInspect: (request) => grpcInspect(request),
};
