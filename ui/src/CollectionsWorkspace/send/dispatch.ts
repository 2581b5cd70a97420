// Send dispatch: one registry of flows by protocol (HTTP and GraphQL here; SOAP goes as its HTTP
// form; the other protocols register theirs), one running send per workspace, Stop, and the
// switch to the body tab when the open tab does not show it.
import { displayName, soapHttpForm, type ProtocolLabel, type RequestDraft } from "../../requests/model";
import { loadModelSettings } from "../../requests/localModel";
import { localModelJudge } from "../../run/assertions/judge";
import { createScriptSandbox, type ScriptSandbox } from "../../run/scripts";
import { hasPermission } from "../../server/auth/store";
import { cachedTree } from "../data";
import { bodyTab, showsBodyEditor } from "../editor/tabs";
import { currentVariables, requestChain } from "../editor/variables";
import type { ConsoleEntry } from "../issues";
import type { Context } from "../operations";
import { addConsoleEntry, addIssue, placeOf, setActiveTab, setStatus, useCollectionsStore } from "../store";
import { issueFrom, sendIssues } from "./codes";
import { httpFlow, routedSender, type FlowRun, type SendTools } from "./http";
import { sendTexts } from "./strings";

export const sendPermission = "quelvar:requests:send";
export const canSend = (): boolean => hasPermission(sendPermission);

export type SendFlow = (run: FlowRun) => Promise<void>;

const flows = new Map<ProtocolLabel, SendFlow>();

/** The flow of a protocol; later registrations replace earlier ones. */
export function registerSendFlow(protocol: ProtocolLabel, flow: SendFlow): void {
  flows.set(protocol, flow);
}

export function sendFlow(protocol: ProtocolLabel): SendFlow | undefined {
  return flows.get(protocol);
}

registerSendFlow("HTTP", httpFlow);
registerSendFlow("GraphQL", httpFlow);
registerSendFlow("SOAP", httpFlow);

/** The jar a workspace's sends use (and the cookie views show). */
export function jarKeyOf(context: Pick<Context, "workspaceId">): string {
  return context.workspaceId;
}

let sandbox: ScriptSandbox | null = null;
/** One sandbox for the editor's sends, started on first use and kept warm. */
function editorSandbox(): ScriptSandbox {
  sandbox ??= createScriptSandbox();
  return sandbox;
}

let toolsOverride: Partial<SendTools> | null = null;
/** Tests send through a peer's sender and a sandbox of their own. */
export function setSendTools(tools: Partial<SendTools> | null): void {
  toolsOverride = tools;
}

function tools(): SendTools {
  return {
    sandbox: toolsOverride?.sandbox ?? editorSandbox(),
    send: toolsOverride?.send ?? routedSender,
    judge: toolsOverride && "judge" in toolsOverride ? (toolsOverride.judge ?? null) : localModelJudge(loadModelSettings()),
    now: toolsOverride?.now ?? Date.now,
  };
}

const running = new Map<string, AbortController>();

function log(entry: Omit<ConsoleEntry, "at">): void {
  addConsoleEntry({ at: new Date().toISOString(), ...entry });
}

/**
 * Sends the open request `id`. A press while a send of this workspace runs is ignored; the
 * promise ends when the flow has shown its outcome.
 */
export async function sendRequest(context: Context, id: string): Promise<void> {
  const state = useCollectionsStore.getState();
  const draft = state.drafts[id];
  if (!draft || !state.openTabs.includes(id) || state.sendingId !== null || !canSend()) return;
  const tab = state.activeTab;
  if (state.activeRequestId === id && tab !== null && !showsBodyEditor(draft.protocol, tab)) setActiveTab(bodyTab(draft.protocol));

  const flow = flows.get(draft.protocol);
  if (!flow) {
    const detail = sendTexts.unsupportedDetail(draft.protocol);
    setStatus(detail, "error");
    log({ level: "warning", source: sendTexts.requestSource, message: sendIssues.unsupported().title, detail });
    addIssue(issueFrom(sendIssues.unsupported(), displayName(draft.name), detail));
    return;
  }

  const previous = state.responses[id]?.response;
  const controller = new AbortController();
  running.set(id, controller);
  useCollectionsStore.setState({
    sendingId: id,
    responses: { ...state.responses, [id]: { state: "sending", ...(previous ? { previous } : {}) } },
  });
  try {
    const place = placeOf(id);
    const tree = cachedTree(context.client, context.organizationId, context.workspaceId);
    const collection = tree.collections.find((c) => c.id === place?.collectionId);
    const sent: RequestDraft = draft.protocol === "SOAP" ? soapHttpForm(draft) : draft;
    await flow({
      context,
      draft: sent,
      shownProtocol: draft.protocol,
      chain: requestChain(tree, place),
      collectionSettingsJson: collection?.settingsJson ?? "",
      variables: currentVariables(draft, context),
      signal: controller.signal,
      tools: tools(),
      jarKey: jarKeyOf(context),
    });
  } finally {
    running.delete(id);
    const now = useCollectionsStore.getState();
    const patch: Partial<typeof now> = { sendingId: now.sendingId === id ? null : now.sendingId };
    // A flow that ended without an outcome leaves no tab "sending".
    const left = now.responses[id];
    if (left?.state === "sending") patch.responses = { ...now.responses, [id]: { state: "idle", ...(left.previous ? { response: left.previous } : {}) } };
    else if (left?.streaming) patch.responses = { ...now.responses, [id]: { ...left, streaming: false } };
    useCollectionsStore.setState(patch);
  }
}

/** Stops the running send of `id`; an event stream keeps what arrived. */
export function stopSend(id: string): void {
  running.get(id)?.abort();
}
