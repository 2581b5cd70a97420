// The local agent as the roads see it: its status and its execute operations. The agent client
// is set with `useDesktopAgent`; without one the agent counts as not running.
import { CodedError } from "./errors";
import { desktopAgentNotRunningText } from "./strings";
import type { GrpcRequest, GrpcResponse, ReflectionRequest, ReflectionResponse, SendInput, SendResult, StreamOptions } from "./types";

export class DesktopAgentError extends CodedError {
  constructor(code: string, message: string) {
    super("DesktopAgentError", code, message);
  }
}

export type DesktopAgentKind = "desktop" | "cli";

/** An agent that answered on one of the fixed ports. */
export interface FoundDesktopAgent {
  available: true;
  port: number;
  paired: boolean;
  version: string;
  /** Speaks an older protocol than this interface; never blocks a call. */
  outdated: boolean;
  grpc: boolean;
  sse: boolean;
  kind: DesktopAgentKind;
  /** How texts name it: "Quelvar Desktop" or "the Quelvar agent". */
  name: string;
}

export type DesktopAgentStatus = { available: false } | FoundDesktopAgent;

export interface DesktopAgent {
  status(force?: boolean): Promise<DesktopAgentStatus>;
  /** A send result without `sentVia`. */
  execute(input: SendInput, stream?: StreamOptions): Promise<Omit<SendResult, "sentVia">>;
  grpcExecute(request: GrpcRequest): Promise<GrpcResponse>;
  grpcInspect(request: ReflectionRequest): Promise<ReflectionResponse>;
}

const notRunning = () => Promise.reject(new DesktopAgentError("unavailable", desktopAgentNotRunningText));

export const absentAgent: DesktopAgent = {
  status: async () => ({ available: false }),
  execute: notRunning,
  grpcExecute: notRunning,
  grpcInspect: notRunning,
};

let agent: DesktopAgent = absentAgent;

export function useDesktopAgent(next: DesktopAgent): void {
  agent = next;
}

export function desktopAgent(): DesktopAgent {
  return agent;
}

export async function sendDesktop(input: SendInput, stream?: StreamOptions): Promise<SendResult> {
  return { ...(await agent.execute(input, stream)), sentVia: "desktop" };
}
