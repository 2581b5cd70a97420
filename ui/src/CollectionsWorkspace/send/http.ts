// The editor's HTTP flow (SOAP in its HTTP form, GraphQL with its own rules): preparation, the
// pre-request phase, finalisation and validation, the send with live events, the post-response
// phase, the contract check and the assertions, each step's console lines, issues and status.
import { cookieAwareSend } from "../../requests/cookies/send";
import { cookieJarEnabled, workspaceJar } from "../../requests/cookies/workspace";
import {
  displayName,
  graphqlBody,
  hasGraphqlErrors,
  inheritedAssertions,
  operationNameCheck,
  readRequestSettings,
  scopedScripts,
  type RequestDraft,
  type RequestSettings,
  type ScopeLink,
} from "../../requests/model";
import { route, senders } from "../../requests/roads/route";
import type { Header, SendInput, SendResult, Sender, SseEvent } from "../../requests/roads/types";
import type { Judge } from "../../run/assertions";
import { effectiveSettings, finaliseRequest, prepareRequest, validatePrepared, type FinalisedRequest } from "../../run/prepare";
import { assertionTests } from "../../run/step/runOne";
import { stepText } from "../../run/step/strings";
import { ScriptRuntimeError, testsFromConsole, type ConsoleLine, type ScriptRunOutput, type ScriptSandbox } from "../../run/scripts";
import { resolveTemplates } from "../../run/templates";
import type { Mask } from "../../run/mask";
import type { ConsoleEntry } from "../issues";
import type { Context } from "../operations";
import { addConsoleEntry, addIssue, setScriptGlobals, setStatus, useCollectionsStore, type StatusTone } from "../store";
import { afterScriptRun } from "../environments/operations";
import { changedValues } from "../environments/writeBack";
import { issueFrom, responseState, sendIssues, statusIssue, type IssueCode } from "./codes";
import { maskDiagnosticText } from "../response/mask";
import { runContractCheck, tellAnswered } from "./hooks";
import { appendEvents, liveTab } from "./live";
import { roadNames, sendTexts } from "./strings";
import type { ResponseState, SentRequest, ShownResponse, ShownTest, TabResponse } from "./types";

export interface SendTools {
  sandbox: ScriptSandbox;
  /** The road; the road chooser unless a test gives its own. */
  send: Sender;
  judge: Judge | null;
  now: () => number;
}

export interface FlowRun {
  context: Context;
  /** The request as the tab holds it (SOAP already in its HTTP form). */
  draft: RequestDraft;
  /** The protocol the user sees ("SOAP" for a SOAP request sent as HTTP). */
  shownProtocol: string;
  chain: readonly ScopeLink[];
  collectionSettingsJson: string;
  /** The values the request resolves with now (globals, scopes, environment). */
  variables: Readonly<Record<string, string>>;
  signal: AbortSignal;
  tools: SendTools;
  /** The workspace jar's key. */
  jarKey: string;
}

export const routedSender: Sender = (input, stream) => route(input, senders, stream);

const decoder = new TextDecoder();
const encoder = new TextEncoder();
// The editor shows the user's own answer unchanged; masking is for reports.
const unmasked: Mask = { text: (t) => t, header: (h) => h, headers: (h) => [...h], url: (u) => u };

// The lines of the running send (one per workspace at a time), kept with its answer.
let sendLogs: ConsoleEntry[] = [];

/** A console entry of the workspace, also kept for the send's Timeline. */
function log(level: ConsoleEntry["level"], source: string, message: string, detail = ""): void {
  // Details may carry header lines or script output: credentials are masked by their names.
  const entry: ConsoleEntry = { at: new Date().toISOString(), level, source, message, detail: maskDiagnosticText(detail) };
  sendLogs.push(entry);
  addConsoleEntry(entry);
}

function scriptLines(lines: readonly ConsoleLine[]): void {
  for (const line of lines) {
    const level = line.level === "error" || line.level === "warning" || line.level === "success" ? line.level : "info";
    log(level, sendTexts.runtimeSource, line.message, line.detail);
  }
}

function putTab(id: string, tab: TabResponse): void {
  const state = useCollectionsStore.getState();
  useCollectionsStore.setState({ responses: { ...state.responses, [id]: tab } });
}

function currentTab(id: string): TabResponse {
  return useCollectionsStore.getState().responses[id] ?? { state: "idle" };
}

/** A response the page makes itself (a refusal before the send, or a failure without an answer). */
export function madeResponse(statusCode: number, status: string, body: string, sent: SentRequest, now: number): ShownResponse {
  const raw = encoder.encode(body);
  return {
    body,
    raw,
    bodyBytes: raw.length,
    durationMs: 0,
    headers: statusCode > 0 ? [{ name: "Content-Type", value: "application/json" }] : [],
    status,
    statusCode,
    sentRequest: sent,
    sentAt: new Date(now).toISOString(),
    tests: [],
  };
}

export function errorBody(error: string, detail: string): string {
  return JSON.stringify({ error, detail }, null, 2);
}

function scopeOf(error: unknown): string | undefined {
  // The request's own unit has no scope worth naming: the generic text reads better.
  if (!(error instanceof ScriptRuntimeError)) return undefined;
  return error.scope.startsWith("Request: ") ? undefined : error.scope;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

/** The state of an ending and what the tab keeps: the answer, and the previous one no longer. */
function finish(run: FlowRun, state: ResponseState, response: ShownResponse): void {
  const before = currentTab(run.draft.id);
  response.logs = [...sendLogs];
  putTab(run.draft.id, { state, response, ...(before.previous ? { previous: before.previous } : {}) });
}

function raise(code: IssueCode, run: FlowRun, detail: string): void {
  addIssue(issueFrom(code, displayName(run.draft.name), detail));
}

function headerNamed(headers: readonly Header[], name: string): boolean {
  return headers.some((h) => h.name.trim().toLowerCase() === name);
}

/** GraphQL's header rules: its JSON type unless the user named one, its Accept unless present. */
export function graphqlHeaders(headers: readonly Header[], ownRows: RequestSettings["http"]["headers"]): Header[] {
  const userType = ownRows.some((row) => row.enabled !== false && row.key.trim().toLowerCase() === "content-type" && row.value.trim() !== "");
  let out = [...headers];
  if (!userType) {
    out = out.filter((h) => h.name.trim().toLowerCase() !== "content-type");
    out.push({ name: "Content-Type", value: "application/json; charset=utf-8" });
  }
  if (!headerNamed(out, "accept")) out.push({ name: "Accept", value: "application/graphql-response+json, application/json;q=0.9" });
  return out;
}

interface Prepared {
  draft: RequestDraft;
  settings: RequestSettings;
}

/** GraphQL's request: the operation name checked, the body from query, variables and name, POST. */
function graphqlRequest(run: FlowRun, settings: RequestSettings, sent: SentRequest, now: number): Prepared | null {
  const { draft } = run;
  const check = operationNameCheck(draft.body, settings.graphql.operationName);
  if (check.tone === "error") {
    const body = errorBody("graphql_operation_name_invalid", check.message);
    log("error", sendTexts.requestSource, sendTexts.operationNameInvalid, check.message);
    finish(run, "client-error", madeResponse(400, `400 ${sendTexts.operationNameInvalid}`, body, sent, now));
    setStatus(sendTexts.operationNameInvalid, "error");
    raise(sendIssues.operationName(), run, check.message);
    return null;
  }
  let body: string;
  try {
    body = graphqlBody(draft.body, settings.graphql.variablesJson, settings.graphql.operationName);
  } catch (error) {
    const detail = sendTexts.graphqlVariablesInvalid(messageOf(error));
    log("error", sendTexts.requestSource, sendTexts.graphqlFailedBefore, detail);
    finish(run, "server-error", madeResponse(0, detail, detail, sent, now));
    setStatus(detail, "error");
    raise(sendIssues.graphqlFailed(), run, detail);
    return null;
  }
  const http = { ...settings.http, bodyMode: "raw", rawFormat: "JSON" };
  return { draft: { ...draft, method: "POST", body }, settings: { ...settings, http } };
}

export async function httpFlow(run: FlowRun): Promise<void> {
  const { tools, draft: given } = run;
  const graphql = given.protocol === "GraphQL";
  const started = tools.now();
  sendLogs = [];
  const stored = readRequestSettings(given.settingsJson);
  const emptySent: SentRequest = { method: given.method.trim().toUpperCase() || "GET", url: given.url, headers: [] };

  // (a) Inputs.
  let prepared: Prepared = { draft: given, settings: stored };
  if (graphql) {
    const made = graphqlRequest(run, stored, { ...emptySent, method: "POST" }, started);
    if (!made) return;
    prepared = made;
  }
  const { draft, settings } = prepared;
  const effective = effectiveSettings(settings, run.chain);
  const scopes = scopedScripts(run.chain, given.protocol);
  const globals = useCollectionsStore.getState().scriptGlobals;
  const variables = { ...run.variables };
  const jar = cookieJarEnabled(run.jarKey) ? workspaceJar(run.jarKey) : undefined;
  const request = { method: draft.method, url: draft.url, body: draft.body, protocol: draft.protocol };
  const lines: ConsoleLine[] = [];
  const phaseInput = {
    scopes,
    settings,
    requestName: displayName(given.name),
    jar,
    console: (line: ConsoleLine) => lines.push(line),
  };
  const takeLines = () => {
    const read = testsFromConsole(lines.splice(0));
    scriptLines(read.console);
    return read.tests.map((t): ShownTest => ({ name: t.name, passed: t.passed, ...(t.detail !== "" ? { detail: t.detail } : {}), source: "script" }));
  };

  // (b) Preparation and the pre-request phase.
  const ready = prepareRequest({ request, effective, variables });
  let before: ScriptRunOutput;
  try {
    before = await tools.sandbox.run("preRequest", { ...phaseInput, globals, environmentVariables: variables, request: ready }, run.signal);
  } catch (error) {
    takeLines();
    const detail = messageOf(error);
    const body = errorBody("pre_request_script_failed", detail);
    log("error", sendTexts.runtimeSource, sendTexts.preRequestFailed, detail);
    finish(run, "client-error", madeResponse(400, `400 ${sendTexts.preRequestFailed}`, body, { ...emptySent, url: ready.url, headers: ready.headers }, tools.now()));
    setStatus(sendTexts.preRequestStatus, "error");
    raise(graphql ? sendIssues.beforeQuery(scopeOf(error)) : sendIssues.preRequest(scopeOf(error)), run, detail);
    return;
  }
  setScriptGlobals(before.globals);
  const scriptTests = takeLines();

  // (c) The final request.
  let finalised: FinalisedRequest;
  try {
    finalised = await finaliseRequest({ request, effective, prepared: ready, scripted: before.request, variables: { ...before.globals, ...before.environmentVariables } });
  } catch (error) {
    failedBefore(run, graphql, emptySent, messageOf(error));
    return;
  }
  const headers = graphql ? graphqlHeaders(finalised.headers, settings.http.headers) : finalised.headers;
  const sent: SentRequest = { method: finalised.method, url: finalised.url, headers };
  const bodyMode = settings.http.bodyMode;
  log(
    "info",
    sendTexts.requestSource,
    graphql
      ? sendTexts.graphqlPrepared(headers.length, finalised.variables)
      : sendTexts.prepared(run.shownProtocol, headers.length, bodyMode, settings.http.rawFormat, finalised.variables),
  );

  // (d) Validation before sending.
  const invalid = validatePrepared(finalised, settings.http.options.resolveVariablesBeforeSend);
  if (invalid) {
    const body = errorBody(invalid.code.toLowerCase(), invalid.detail);
    log("error", sendTexts.requestSource, sendTexts.validationConsole, invalid.detail);
    finish(run, "client-error", madeResponse(400, `400 ${invalid.title}`, body, sent, tools.now()));
    setStatus(graphql ? sendTexts.graphqlValidation : sendTexts.clientErrorStatus, "error");
    const code = invalid.code === "UNRESOLVED_VARIABLES" ? sendIssues.missingVariable(invalid.title) : sendIssues.validation(invalid.code, invalid.title, graphql);
    raise(code, run, invalid.detail);
    return;
  }

  // (e) The send, events appended as they come.
  const input: SendInput = {
    method: finalised.method,
    url: finalised.url,
    headers,
    body: finalised.bodyBytes,
    timeoutMs: effective.timeoutMs,
    disableRedirects: !settings.http.options.followRedirects,
    skipTlsVerification: !settings.http.options.validateTlsCertificates,
  };
  const events: SseEvent[] = [];
  const onEvents = (more: SseEvent[]) => {
    appendEvents(events, more);
    putTab(run.draft.id, liveTab(currentTab(run.draft.id), events, sent, input, tools.now()));
  };
  let answer: SendResult;
  try {
    const followed = await cookieAwareSend(run.jarKey, input, tools.send, { digest: finalised.digest, ntlm: finalised.ntlm, stream: { signal: run.signal, onEvents } });
    answer = followed.result;
    sent.headers = [...followed.sentHeaders];
  } catch (error) {
    failedBefore(run, graphql, sent, messageOf(error));
    return;
  }

  // (f) The answer.
  const bodyText = decoder.decode(answer.body);
  const graphqlErrors = graphql && hasGraphqlErrors(bodyText);
  const finishedAt = tools.now();
  const response: ShownResponse = {
    body: bodyText,
    raw: answer.body,
    bodyBytes: answer.body.length,
    durationMs: answer.durationMs,
    headers: answer.headers,
    status: graphqlErrors ? sendTexts.graphqlErrorsStatus(answer.status) : answer.status,
    statusCode: answer.statusCode,
    sentRequest: sent,
    replay: input,
    sentAt: new Date(finishedAt - answer.durationMs).toISOString(),
    sentVia: answer.sentVia,
    ...(answer.timings ? { timings: answer.timings } : {}),
    ...(answer.sseEvents ? { sseEvents: answer.sseEvents, streamStopped: answer.streamStopped === true } : {}),
    tests: [],
    truncated: answer.truncated,
  };
  const state = responseState(answer.statusCode);
  finish(run, state, response);
  const statusLine = graphql
    ? graphqlErrors
      ? sendTexts.graphqlWithErrors
      : answer.statusCode >= 400
        ? sendTexts.finishedError
        : sendTexts.graphqlOk
    : state === "success"
      ? sendTexts.finishedOk
      : sendTexts.finishedError;
  const tone: StatusTone = state === "success" && !graphqlErrors ? "success" : "error";
  setStatus(statusLine, tone);
  log(state === "success" ? "success" : "error", sendTexts.requestSource, sendTexts.answered(answer.status, answer.durationMs, answer.body.length), sendTexts.road(roadNames[answer.sentVia] ?? answer.sentVia));
  if (answer.droppedHeaders && answer.droppedHeaders.length > 0) {
    log("warning", sendTexts.requestSource, sendTexts.droppedHeaders(answer.droppedHeaders.map(droppedName).join(", ")));
  }

  // (g) The post-response phase; the answer stays whatever it does.
  let after: ScriptRunOutput = before;
  try {
    after = await tools.sandbox.run(
      "postResponse",
      {
        ...phaseInput,
        globals: before.globals,
        environmentVariables: before.environmentVariables,
        request: before.request,
        response: { body: bodyText, headers: answer.headers, responseTime: answer.durationMs, status: answer.status, statusCode: answer.statusCode },
      },
      run.signal,
    );
    setScriptGlobals(after.globals);
  } catch (error) {
    const detail = messageOf(error);
    log("error", sendTexts.runtimeSource, graphql ? sendTexts.afterQueryFailed : sendTexts.postResponseFailed, detail);
    raise(graphql ? sendIssues.afterQuery(scopeOf(error)) : sendIssues.postResponse(scopeOf(error)), run, detail);
  }
  const tests: ShownTest[] = [...scriptTests, ...takeLines()];

  // (h) The collection's API contract.
  const contract = runContractCheck({
    collectionSettingsJson: run.collectionSettingsJson,
    method: finalised.method,
    url: finalised.url,
    statusCode: answer.statusCode,
    headers: answer.headers,
    body: bodyText,
    truncated: answer.truncated,
  });
  if (contract.warning) log("warning", sendTexts.requestSource, contract.warning);
  if (contract.test) tests.push(contract.test);

  // (i) Assertions, inherited first, with the values the scripts left.
  const assertionVariables = { ...variables, ...after.globals, ...after.environmentVariables };
  const inherited = inheritedAssertions(run.chain).map((a) => ({
    assertions: [a.assertion],
    inheritedFrom: a.scope === "Collection" ? stepText.collectionScope(a.scopeName) : stepText.folderScope(a.scopeName),
  }));
  const checked = await assertionTests(
    [...inherited, { assertions: settings.http.assertions ?? [] }],
    { statusCode: answer.statusCode, headers: answer.headers, body: bodyText, durationMs: answer.durationMs, sizeBytes: answer.body.length },
    { resolve: (t) => resolveTemplates(t, assertionVariables), judge: tools.judge, method: finalised.method, url: finalised.url, signal: run.signal },
    unmasked,
  );
  for (const t of checked) {
    tests.push({
      name: t.name,
      passed: t.passed,
      ...(t.detail !== undefined ? { detail: t.detail } : {}),
      ...(t.expected !== undefined ? { expected: t.expected } : {}),
      ...(t.actual !== undefined ? { actual: t.actual } : {}),
      ...(t.inheritedFrom !== undefined ? { inheritedFrom: t.inheritedFrom } : {}),
      source: "assertion",
    });
  }
  const done: ShownResponse = { ...response, tests };
  finish(run, state, done);

  // (j) Error statuses and GraphQL errors.
  const issue = statusIssue(answer.statusCode, answer.status);
  if (issue) raise(issue, run, bodyText.trim() !== "" ? bodyText.slice(0, 2000) : answer.status);
  if (graphqlErrors) raise(sendIssues.graphqlErrors(), run, bodyText.slice(0, 2000));
  tellAnswered({ context: run.context, draft: run.draft, settings: stored, response: done });

  // (k) What the scripts changed: the names go to the variables panel, inherited values back to
  // the scope that defines them.
  const changed = changedValues(variables, after.environmentVariables);
  const globalsSet = Object.keys(changedValues(globals, after.globals));
  await afterScriptRun(run.context, run.draft.id, { result: { variablesSet: [...new Set([...Object.keys(changed), ...globalsSet])] }, state: { scriptVariables: changed } });
}

function droppedName(entry: unknown): string {
  if (typeof entry === "string") return entry;
  if (typeof entry === "object" && entry !== null && "name" in entry) return String((entry as { name: unknown }).name);
  return JSON.stringify(entry);
}

/** (k) No answer came. */
function failedBefore(run: FlowRun, graphql: boolean, sent: SentRequest, detail: string): void {
  const text = graphql ? sendTexts.graphqlFailedBefore : sendTexts.failedBefore;
  log("error", sendTexts.requestSource, text, detail);
  finish(run, "server-error", madeResponse(0, text, detail, sent, run.tools.now()));
  setStatus(text, "error");
  raise(graphql ? sendIssues.graphqlFailed() : sendIssues.executionFailed(), run, detail);
}
