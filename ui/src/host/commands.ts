// The host's contract as the interface sees it: every command of the host's command table and
// every shell operation the interface uses, with argument and result types, and the host's events.
import { createChannel, invoke, listen, type HostChannel } from "./host";
import type {
  AgentStatus,
  DownloadEvent,
  FolderFile,
  GrpcRequest,
  GrpcResponse,
  HttpRequest,
  HttpResponse,
  HttpStreamChunk,
  LocalModelAnswer,
  LocalModelChat,
  PendingPairing,
  ReflectionRequest,
  ReflectionResponse,
  UpdateOffer,
} from "./records";

export type { HostChannel } from "./host";
export { createChannel };

type NoArgs = Record<string, never>;

/** The host's own commands, by the names of its command table. */
export interface HostCommands {
  cancel_http: { args: { callId: string }; result: boolean };
  install_source: { args: NoArgs; result: string | null };
  web_agent_status: { args: NoArgs; result: AgentStatus };
  web_agent_revoke: { args: { origin: string }; result: AgentStatus };
  web_agent_answer_pairing: { args: { id: string; approve: boolean }; result: null };
  web_agent_set_extra_origins: { args: { origins: string[] }; result: AgentStatus };
  folder_sync_device_name: { args: NoArgs; result: string };
  execute_http: { args: { request: HttpRequest }; result: HttpResponse };
  execute_http_stream: {
    args: { request: HttpRequest; callId: string; onChunk: HostChannel<HttpStreamChunk> };
    result: HttpResponse;
  };
  local_model_list: { args: { baseUrl: string }; result: string[] };
  local_model_chat: { args: { request: LocalModelChat }; result: LocalModelAnswer };
  /** Resolves with the query parameters of the redirect the loopback listener caught. */
  oauth2_authorize: {
    args: { authorizationUrl: string; callbackUrl: string; timeoutMs?: number };
    result: Record<string, string>;
  };
  execute_grpc: { args: { request: GrpcRequest }; result: GrpcResponse };
  inspect_grpc_reflection: { args: { request: ReflectionRequest }; result: ReflectionResponse };
  web_agent_set_enabled: { args: { enabled: boolean }; result: AgentStatus };
  folder_sync_list: { args: { root: string; dir: string }; result: FolderFile[] };
  /** null when the file does not exist. */
  folder_sync_read: { args: { root: string; path: string }; result: string | null };
  folder_sync_write: { args: { root: string; path: string; content: string }; result: null };
  folder_sync_remove: { args: { root: string; path: string }; result: null };
}

/** The names of the host's command table, in its order (checked against the table by a test). */
export const hostCommandNames = [
  "cancel_http",
  "install_source",
  "web_agent_status",
  "web_agent_revoke",
  "web_agent_answer_pairing",
  "web_agent_set_extra_origins",
  "folder_sync_device_name",
  "execute_http",
  "execute_http_stream",
  "local_model_list",
  "local_model_chat",
  "oauth2_authorize",
  "execute_grpc",
  "inspect_grpc_reflection",
  "web_agent_set_enabled",
  "folder_sync_list",
  "folder_sync_read",
  "folder_sync_write",
  "folder_sync_remove",
] as const;

/** The shell's built-in operations the interface calls (each within the permission grant). */
export interface ShellOperations {
  "plugin:app|version": { args: NoArgs; result: string };
  /** The offered update, or null when the program is up to date. */
  "plugin:updater|check": { args: NoArgs; result: UpdateOffer | null };
  "plugin:updater|download_and_install": {
    args: { handle: number; onEvent: HostChannel<DownloadEvent> };
    result: null;
  };
  "plugin:process|restart": { args: NoArgs; result: null };
  /** The link the program was started with or last handed, as a list of one; or null. */
  "plugin:deep-link|get_current": { args: NoArgs; result: string[] | null };
  "plugin:opener|open_url": { args: { url: string }; result: null };
}

type Contract = HostCommands & ShellOperations;
export type HostCommandName = (typeof hostCommandNames)[number];
export type HostCallName = keyof Contract;
export type ArgsOf<K extends HostCallName> = Contract[K]["args"];
export type ResultOf<K extends HostCallName> = Contract[K]["result"];

// The name list and the typed map name the same commands: tsc fails when either has one the
// other lacks.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
const sameCommands: Same<HostCommandName, keyof HostCommands> = true;
void sameCommands;

type ArgsParameter<K extends HostCallName> = NoArgs extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

/** Calls a host command or shell operation; rejects with the host's text, unchanged. */
export function callHost<K extends HostCallName>(name: K, ...args: ArgsParameter<K>): Promise<ResultOf<K>> {
  return invoke<ResultOf<K>>(name, (args[0] ?? {}) as Record<string, unknown>);
}

/** The host's events and their payloads. */
export interface HostEvents {
  /** A site asks to pair; the window has been brought forward. */
  "web-agent:pairing-request": PendingPairing;
  /** Anything shown in the agent's status may have changed. */
  "web-agent:changed": null;
  /** The links a later launch handed over. */
  "deep-link://new-url": string[];
  "download://finished": { fileName: string; path: string };
  "download://failed": { fileName: string; error: string };
}

export type HostEventName = keyof HostEvents;

/** Subscribes to a host event; resolves to the unsubscribe function. */
export function onHostEvent<E extends HostEventName>(
  event: E,
  handler: (payload: HostEvents[E]) => void,
): Promise<() => Promise<void>> {
  return listen<HostEvents[E]>(event, (payload) => handler(payload));
}
