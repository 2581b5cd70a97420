// The request roads for tests that drive a real page (the desktop window, Chromium): built into
// one script that puts `window.quelvarRoads` on the page; records cross as plain JSON.
import { executeGrpc, inspectGrpc, loadSchemaFromUrl, route, senders } from "..";
import { extensionStatus } from "../extension";
import { fromHttpResponse } from "../convert";
import { parseEventStream } from "../sse";
import type { GrpcRequest, ReflectionRequest, SendInput, SendResult, SseEvent, StreamOptions } from "../types";
import { applyDraftPatch, newSoapDraft } from "../../model/drafts";
import { bytesAdapter, mcpCallBody, mcpCatalog, mcpSessionSender } from "../../model/mcp";
import { defaultMcpSettings, readRequestSettings, writeRequestSettings, type McpOperation } from "../../model/settings";
import { soapHttpForm } from "../../model/soap";
import { buildGrpcRequest, type GrpcSource } from "../grpc-request";
import { defaultAuthFields, scopeChain, variableReferencePattern, type AuthFields, type OAuth2Settings } from "../../model";
import {
  applyAuthorization,
  authorizedInput,
  authorizedSender,
  effectiveAuthorization,
  expiryLabel,
  getOAuth2Token,
  grpcAuthorizationMetadata,
} from "../../auth";
import { hostAuthorize } from "../../../host/services";
import { isDesktopHost } from "../../../host/host";
import { installPageClient } from "../../agent/pageAgent";
import { disconnect, execute, pageAgent } from "../../agent/client";
import { pageEnvironment, storedToken } from "../../agent/environment";
import { useCaptureHook } from "../capture";
import { buildCapture, type Capture } from "../../sharing/capture";
import { createContextClient } from "../../sharing/context";
import { enableSharing, share } from "../../sharing/share";
import { readShareSettings } from "../../sharing/settings";
import { ShareWithAiCard } from "../../sharing/ShareWithAiCard";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { cookieAwareSend, cookieChangeCount, groupedCookies, setCookieJarEnabled, workspaceJar } from "../../cookies";
import { compareRoads, type Comparison } from "../../timings/compare";
import { bestLocalRoad } from "../route";
import { ask } from "../../../shell/ask";

/** A request's authorization as a test gives it: its mode and fields, the stored settings of its
 *  collection and folders (top down), the variables, and a fixed Digest cnonce if wanted. */
interface PlainAuth {
  mode: string;
  fields?: Partial<AuthFields>;
  scopes?: string[];
  variables?: Record<string, string>;
  cnonce?: string;
}

function resolverOf(variables: Record<string, string> = {}) {
  return (text: string) => text.replace(variableReferencePattern(), (whole, name: string) => variables[name] ?? whole);
}

function authorizationOf(plain: PlainAuth) {
  const [collection = "", ...folders] = plain.scopes ?? [];
  const records = folders.map((settingsJson, i) => ({ id: `f${i}`, parentId: i === 0 ? "" : `f${i - 1}`, name: `F${i}`, settingsJson }));
  const chain = scopeChain({ id: "c", name: "C", settingsJson: collection }, folders.length === 0 ? "" : `f${folders.length - 1}`, records);
  return effectiveAuthorization({ ...defaultAuthFields("{{token}}"), ...plain.fields }, plain.mode, chain, 0);
}

/** One send with its authorization applied, through the road chooser. */
async function sendAuthorized(plain: PlainInput, auth: PlainAuth) {
  const resolve = resolverOf(auth.variables);
  const prepared = input(plain);
  const authorization = authorizationOf(auth);
  const applied = await applyAuthorization(authorization, prepared, { resolve });
  const hops: Array<{ statusCode: number; durationMs: number }> = [];
  const road = async (i: SendInput, s?: StreamOptions) => {
    const result = await route(i, senders, s);
    hops.push({ statusCode: result.statusCode, durationMs: result.durationMs });
    return result;
  };
  const sender = authorizedSender(road, applied, auth.cnonce ? { cnonce: () => auth.cnonce! } : {});
  const sent = authorizedInput({ ...prepared, timeoutMs: authorization.timeoutMs }, applied);
  return { result: plainResult(await sender(sent)), sentHeaders: sent.headers, sentUrl: sent.url, hops };
}

/** The HTTP form of a SOAP draft as plain input: its enabled header rows, method and envelope. */
function soapInput(version: "1.1" | "1.2", action: string, method: string, url: string): PlainInput {
  const draft = newSoapDraft();
  const settings = readRequestSettings(draft.settingsJson);
  settings.soap = { ...settings.soap!, version, action };
  const http = soapHttpForm(applyDraftPatch(draft, { method, url, settingsJson: writeRequestSettings(settings) }));
  const headers = readRequestSettings(http.settingsJson)
    .http.headers.filter((row) => row.enabled && row.key.trim() !== "")
    .map((row) => ({ name: row.key.trim(), value: row.value }));
  return { method: http.method, url: http.url, headers, bodyText: http.body };
}

interface PlainInput extends Omit<SendInput, "body" | "headers" | "timeoutMs" | "disableRedirects" | "skipTlsVerification"> {
  headers?: SendInput["headers"];
  bodyText?: string;
  timeoutMs?: number;
  disableRedirects?: boolean;
  skipTlsVerification?: boolean;
}

function input(plain: PlainInput): SendInput {
  return {
    method: plain.method,
    url: plain.url,
    headers: plain.headers ?? [],
    body: new TextEncoder().encode(plain.bodyText ?? ""),
    timeoutMs: plain.timeoutMs ?? 0,
    disableRedirects: plain.disableRedirects ?? false,
    skipTlsVerification: plain.skipTlsVerification ?? false,
  };
}

function plainResult(result: SendResult) {
  const { body, ...rest } = result;
  return { ...rest, bodyText: new TextDecoder().decode(body) };
}

function described(error: unknown) {
  if (typeof error === "string") return { type: "string", text: error };
  if (error instanceof Error) {
    const code = (error as { code?: unknown }).code;
    return { type: "error", name: error.name, text: error.message, ...(typeof code === "string" ? { code } : {}) };
  }
  return { type: typeof error, text: String(error) };
}

async function outcome<T>(call: () => Promise<T>) {
  try {
    return { ok: true, value: await call() };
  } catch (error) {
    return { ok: false, error: described(error) };
  }
}

interface Running {
  controller: AbortController;
  batches: Array<{ at: number; events: SseEvent[] }>;
  done: Promise<unknown>;
  startedAt: number;
  settledAt?: number;
}
const running = new Map<string, Running>();
const comparisons = new Map<string, Promise<unknown>>();

function plainComparison(c: Comparison) {
  return { ...c, local: c.local.map(plainResult), server: c.server.map(plainResult) };
}

const quelvarRoads = {
  send: (plain: PlainInput) => outcome(async () => plainResult(await route(input(plain)))),
  /** Starts a streamed send; `stopAfterEvents` stops it once that many events arrived. */
  start(id: string, plain: PlainInput, stopAfterEvents = 0) {
    const controller = new AbortController();
    const entry: Running = { controller, batches: [], done: Promise.resolve(), startedAt: performance.now() };
    let count = 0;
    entry.done = outcome(async () =>
      plainResult(
        await route(input(plain), senders, {
          signal: controller.signal,
          onEvents(events) {
            entry.batches.push({ at: performance.now() - entry.startedAt, events });
            count += events.length;
            if (stopAfterEvents > 0 && count >= stopAfterEvents) controller.abort();
          },
        }),
      ),
    ).finally(() => (entry.settledAt = performance.now() - entry.startedAt));
    running.set(id, entry);
  },
  batches: (id: string) => running.get(id)?.batches ?? [],
  stop(id: string) {
    const entry = running.get(id)!;
    entry.controller.abort();
    return performance.now() - entry.startedAt;
  },
  async settle(id: string) {
    const entry = running.get(id)!;
    const result = await entry.done;
    return { result, settledAtMs: entry.settledAt, batches: entry.batches };
  },
  sendSoap: (version: "1.1" | "1.2", action: string, method: string, url: string) =>
    outcome(async () => plainResult(await route(input(soapInput(version, action, method, url))))),
  /** One MCP call as a session through the road chooser. */
  sendMcp: (url: string, operation: McpOperation, target: string, argumentsText: string) =>
    outcome(async () => {
      const body = mcpCallBody({ ...defaultMcpSettings(), operation, target }, argumentsText);
      const send = mcpSessionSender((i: SendInput) => route(i), bytesAdapter<SendInput, SendResult>());
      return plainResult(await send(input({ method: "POST", url, bodyText: body })));
    }),
  mcpCatalog: (url: string) =>
    outcome(() => mcpCatalog((i: SendInput) => route(i), bytesAdapter<SendInput, SendResult>(), input({ method: "POST", url }))),
  loadSchemaFromUrl: (url: string) => outcome(() => loadSchemaFromUrl(url)),
  executeGrpc: (request: GrpcRequest) => outcome(() => executeGrpc(request)),
  inspectGrpc: (request: ReflectionRequest) => outcome(() => inspectGrpc(request)),
  extensionStatus: (force = false) => extensionStatus(force),
  sendAuthorized: (plain: PlainInput, auth: PlainAuth) => outcome(() => sendAuthorized(plain, auth)),
  /** The editor's send through the workspace's jar (or the road's own redirects with it off). */
  cookieSend: (workspaceKey: string, plain: PlainInput) =>
    outcome(async () => {
      const hops: Array<{ url: string; disableRedirects: boolean; durationMs: number; sentVia: string }> = [];
      const road = async (i: SendInput, s?: StreamOptions) => {
        const result = await route(i, senders, s);
        hops.push({ url: i.url, disableRedirects: i.disableRedirects, durationMs: result.durationMs, sentVia: result.sentVia });
        return result;
      };
      const { result, sentHeaders } = await cookieAwareSend(workspaceKey, input(plain), road);
      return { result: plainResult(result), sentHeaders, hops };
    }),
  cookieListing: (workspaceKey: string) => groupedCookies(workspaceJar(workspaceKey)),
  cookieChangeCount: () => cookieChangeCount(),
  setCookieJarEnabled: (workspaceKey: string, enabled: boolean) => setCookieJarEnabled(workspaceKey, enabled),
  /** Starts a comparison of a shown result; its confirmation is the real dialog. */
  startCompare(id: string, plain: PlainInput, shown: { sentVia: SendResult["sentVia"]; statusCode: number }, runs: number) {
    const shownResult: SendResult = { body: new Uint8Array(), durationMs: 0, headers: [], status: "", truncated: false, ...shown };
    comparisons.set(id, outcome(async () => plainComparison(await compareRoads(input(plain), shownResult, { runs, senders, bestLocalRoad, confirm: (m) => ask(m) }))));
  },
  settleCompare: (id: string) => comparisons.get(id),
  /** "Get new access token" through the road chooser and, inside the host, its browser sign-in. */
  getToken: (settings: OAuth2Settings, variables: Record<string, string> = {}) =>
    outcome(() => getOAuth2Token(settings, resolverOf(variables), (i: SendInput) => route(i), hostAuthorize())),
  expiryLabel: (expiresAt: number, now: number) => expiryLabel(expiresAt, now) ?? null,
  /** A collection's gRPC request built with its authorization's metadata, then called. */
  executeGrpcWithAuth: (source: GrpcSource, auth: PlainAuth) =>
    outcome(() => {
      const authorizationHeaders = grpcAuthorizationMetadata(authorizationOf(auth), resolverOf(auth.variables));
      return executeGrpc(buildGrpcRequest(source, { resolve: resolverOf(auth.variables), authorizationHeaders }).request);
    }),
  /** The local agent client itself: its status and disconnecting. */
  agent: {
    status: (force = false) => outcome(() => pageAgent.status(force)),
    execute: (plain: PlainInput) => outcome(async () => plainResult({ ...(await execute(input(plain), pageEnvironment())), sentVia: "desktop" })),
    disconnect: () => outcome(() => disconnect()),
  },
  /** Request sharing: the context client on its own, enabling, one share, and the settings card. */
  sharing: {
    codes: [] as string[],
    settings: () => readShareSettings(),
    hello: (token = storedToken(pageEnvironment())) => outcome(() => createContextClient(token).hello()),
    /** `count` small captures handed over by one client with the stored token. */
    send: (count: number) =>
      outcome(() => {
        const result: SendResult = { body: new Uint8Array(), durationMs: 1, headers: [], status: "200 OK", statusCode: 200, truncated: false, sentVia: "server" };
        const captures: Capture[] = Array.from({ length: count }, (_, i) =>
          buildCapture(input({ method: "GET", url: `http://127.0.0.1:9/${i}` }), result, readShareSettings(), i),
        );
        return createContextClient(storedToken(pageEnvironment())).send(captures);
      }),
    enable: () => outcome(() => enableSharing((code) => quelvarRoads.sharing.codes.push(code))),
    /** One share as the road chooser makes it, waited for here. */
    share: (plain: PlainInput, answered: { statusCode: number; status: string; bodyText?: string }) =>
      outcome(() =>
        share(input(plain), {
          body: new TextEncoder().encode(answered.bodyText ?? ""),
          durationMs: 1,
          headers: [],
          status: answered.status,
          statusCode: answered.statusCode,
          truncated: false,
          sentVia: "server",
        }),
      ),
    mountCard() {
      const host = document.createElement("div");
      host.id = "share-card";
      document.body.appendChild(host);
      createRoot(host).render(createElement(ShareWithAiCard));
    },
  },
  /** For the benchmark: the conversion and the parser alone. */
  internals: { fromHttpResponse, parseEventStream },
};

declare global {
  interface Window {
    quelvarRoads?: typeof quelvarRoads;
  }
}
// As in the page's start-up: a browser page reaches the agent on this computer and shares what
// it sends; the host does neither.
if (!isDesktopHost()) {
  installPageClient();
  useCaptureHook(share);
}
window.quelvarRoads = quelvarRoads;
