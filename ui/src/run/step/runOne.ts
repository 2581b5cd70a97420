// One request in a run: variables from every scope, the base URL of a relative URL, preparation,
// the script phases around the send, retries, assertions, the contract check and the new state;
// every failure is a result with status "error" and the state it was given, every text masked.
import { inertAuthModes } from "../../requests/auth/modes";
import { secretsOf } from "../../requests/auth/apply";
import { reasonPhrase } from "../../requests/roads/reason";
import {
  displayName,
  draftFromRequest,
  folderChain,
  graphqlBody,
  inheritedAssertions,
  inheritedVariables,
  mcpCallBody,
  defaultMcpSettings,
  parseSoapFault,
  faultSummary,
  readRequestSettings,
  scopeChain,
  scopedScripts,
  soapHttpForm,
  validateMcpCall,
  type RequestDraft,
  type RequestSettings,
  type ScopeLink,
} from "../../requests/model";
import type { Header, SendResult } from "../../requests/roads/types";
import { evaluateAssertions } from "../assertions";
import { contractTest } from "../contract/step";
import { effectiveSettings, finaliseRequest, prepareRequest, validatePrepared } from "../prepare";
import { createMask, maskText, type Mask } from "../mask";
import { testsFromConsole, type ConsoleLine, type ScriptRunOutput, type ScriptableRequest } from "../scripts";
import { resolveTemplates } from "../templates";
import { findBase, isRelativeUrl, joinBase, noBaseHint } from "./baseUrl";
import { runGrpc } from "./grpc";
import { errorMessage, sendWithRetries, StepError, wrappedSender } from "./send";
import { stepText } from "./strings";
import { realWait, type RequestRunResult, type RunState, type RunTestResult, type StepInput, type StepOutcome } from "./types";

export const defaultMaxBodyChars = 200_000;
const decoder = new TextDecoder();

/** The collection's and folders' names and the request's, joined by "/". */
export function requestPath(collectionName: string, folderId: string, folders: StepInput["folders"], name: string): string {
  return [collectionName, ...folderChain(folderId, folders).map((f) => f.name), name].join("/");
}

export function emptyResult(input: Pick<StepInput, "request" | "collection" | "folders">, method: string): RequestRunResult {
  const name = displayName(input.request.name);
  return {
    requestId: input.request.id,
    name,
    path: requestPath(input.collection.name, input.request.folderId, input.folders, name),
    status: "error",
    method,
    url: "",
    requestHeaders: [],
    statusCode: 0,
    statusText: "",
    durationMs: 0,
    tests: [],
    console: [],
    missingVariables: [],
    variablesSet: [],
    warnings: [],
    iteration: 0,
  };
}

/** The step's shared context: its variables, secrets and the mask over them. */
export interface StepContext {
  chain: ScopeLink[];
  runtime: Record<string, string>;
  secrets: Set<string>;
  mask: () => Mask;
}

export function stepContext(input: StepInput, state: RunState): StepContext {
  const { request, collection, folders, environment } = input;
  const chain = scopeChain(collection, request.folderId, folders);
  const env: Record<string, string> = {};
  const secrets = new Set<string>();
  for (const variable of environment?.variables ?? []) {
    env[variable.key] = variable.value;
    if (variable.isSecret) secrets.add(variable.value);
  }
  for (const value of Object.values(input.secretVariables ?? {})) if (value.length >= 4) secrets.add(value);
  for (const value of input.secretValues ?? []) secrets.add(value);
  const runtime = {
    ...inheritedVariables(chain),
    ...env,
    ...input.secretVariables,
    ...input.dataRow,
    ...state.scriptVariables,
    ...input.variables,
  };
  return { chain, runtime, secrets, mask: () => createMask(secrets) };
}

function failed(result: RequestRunResult, code: string, message: string, mask: Mask): RequestRunResult {
  return { ...result, status: "error", error: { code, message: mask.text(message) } };
}

const supported = new Set(["HTTP", "GraphQL", "MCP", "SOAP"]);

/** GraphQL and MCP requests as the HTTP request they are sent as. */
function asHttp(draft: RequestDraft, settings: RequestSettings): { draft: RequestDraft; settings: RequestSettings; mcpProblem?: string } {
  const http = { ...settings.http, bodyMode: "raw", rawFormat: "JSON" };
  const method = draft.method.trim().toUpperCase();
  if (draft.protocol === "GraphQL") {
    const body = graphqlBody(draft.body, settings.graphql.variablesJson, settings.graphql.operationName);
    return { draft: { ...draft, method: method !== "" && method !== "GET" ? draft.method : "POST", body }, settings: { ...settings, http } };
  }
  if (draft.protocol === "MCP") {
    const mcp = settings.mcp ?? defaultMcpSettings();
    const problem = validateMcpCall(mcp, draft.body);
    if (problem !== "") return { draft, settings, mcpProblem: problem };
    return { draft: { ...draft, method: "POST", body: mcpCallBody(mcp, draft.body) }, settings: { ...settings, http } };
  }
  return { draft, settings };
}

function hasText(...texts: string[]): boolean {
  return texts.some((t) => t.trim() !== "");
}

function changedNames(before: Readonly<Record<string, string>>, after: Readonly<Record<string, string>>): string[] {
  return Object.keys(after).filter((name) => before[name] !== after[name]);
}

/** The new state after the scripts: their globals, changed runtime values carried, the jump. */
export function nextState(state: RunState, runtime: Readonly<Record<string, string>>, last: ScriptRunOutput, jump: string | null | undefined): { state: RunState; variablesSet: string[] } {
  const scriptVariables = { ...state.scriptVariables };
  for (const name of changedNames(runtime, last.environmentVariables)) scriptVariables[name] = last.environmentVariables[name];
  const next: RunState = { globals: { ...last.globals }, scriptVariables };
  if (jump !== undefined) next.nextRequest = jump;
  const variablesSet = [...new Set([...changedNames(state.scriptVariables, scriptVariables), ...changedNames(state.globals, last.globals)])];
  return { state: next, variablesSet };
}

export function consoleCollector(mask: () => Mask) {
  const lines: ConsoleLine[] = [];
  return {
    push: (line: ConsoleLine) => lines.push(line),
    read() {
      const { tests, console } = testsFromConsole(lines);
      const m = mask();
      return {
        tests: tests.map((t): RunTestResult => ({ name: m.text(t.name), passed: t.passed, ...(t.detail !== "" ? { detail: m.text(t.detail) } : {}) })),
        console: console.map((l) => ({ level: l.level, message: m.text(l.message), ...(l.detail !== "" ? { detail: m.text(l.detail) } : {}) })),
      };
    },
  };
}

export async function assertionTests(
  list: ReadonlyArray<{ assertions: unknown; inheritedFrom?: string }>,
  facts: { statusCode: number; headers: readonly Header[]; body: string; durationMs: number; sizeBytes: number },
  options: { resolve: (t: string) => string; judge: StepInput["tools"]["judge"]; method: string; url: string; signal?: AbortSignal },
  mask: Mask,
): Promise<RunTestResult[]> {
  const out: RunTestResult[] = [];
  for (const { assertions, inheritedFrom } of list) {
    for (const r of await evaluateAssertions(assertions, facts, options)) {
      out.push({
        name: mask.text(r.name),
        passed: r.passed,
        ...(r.detail !== "" ? { detail: mask.text(r.detail) } : {}),
        source: "assertion",
        expected: mask.text(r.expected),
        actual: mask.text(r.actual),
        ...(inheritedFrom !== undefined ? { inheritedFrom } : {}),
      });
    }
  }
  return out;
}

export function statusOf(result: RequestRunResult, extraFailure = false): RequestRunResult["status"] {
  if (result.error) return "error";
  if (result.tests.length > 0) return result.tests.every((t) => t.passed) ? "passed" : "failed";
  return result.statusCode >= 400 || extraFailure ? "failed" : "passed";
}

export async function runOne(input: StepInput): Promise<StepOutcome> {
  const given: RunState = { globals: { ...input.state.globals }, scriptVariables: { ...input.state.scriptVariables } };
  const draft = draftFromRequest(input.request);
  const protocol = draft.protocol;
  let result = emptyResult(input, draft.method.trim().toUpperCase() || "GET");
  let context: StepContext | undefined;
  try {
    context = stepContext(input, given);
    if (protocol === "gRPC" && input.tools.grpc) return await runGrpc(input, given, context);
    if (!supported.has(protocol)) return { result: failed(result, "unsupported_protocol", stepText.unsupported(protocol), context.mask()), state: given };
    return await runHttp(input, given, context, draft);
  } catch (error) {
    // Nothing escapes the step: an unexpected failure is this request's error.
    const mask = context?.mask() ?? createMask([]);
    result = failed(result, error instanceof StepError ? error.code : "request_failed", errorMessage(error), mask);
    return { result, state: given };
  }
}

async function runHttp(input: StepInput, given: RunState, context: StepContext, stored: RequestDraft): Promise<StepOutcome> {
  const { tools } = input;
  const wait = tools.wait ?? realWait;
  const soap = stored.protocol === "SOAP";
  let draft = soap ? soapHttpForm(stored) : stored;
  const { runtime, chain, secrets } = context;
  let result = emptyResult(input, draft.method.trim().toUpperCase() || "GET");
  const initial = { ...given.globals, ...runtime };
  const resolveInitial = (t: string) => resolveTemplates(t, initial, tools.random);

  // Base URL of a relative URL.
  let baseMissing = false;
  if (isRelativeUrl(draft.url) && input.autoBase !== false) {
    const base = findBase(runtime, resolveInitial, input.baseVar);
    if (base) {
      draft = { ...draft, url: joinBase(base.value, draft.url) };
      result.autoBase = { variable: base.variable, value: base.value, environment: input.environment?.name ?? "none" };
    } else baseMissing = true;
  }

  const converted = asHttp(draft, readRequestSettings(draft.settingsJson));
  if (converted.mcpProblem !== undefined) return { result: failed(result, "invalid_mcp_request", converted.mcpProblem, context.mask()), state: given };
  draft = converted.draft;
  result.method = stored.protocol === "MCP" ? (converted.settings.mcp ?? defaultMcpSettings()).operation : draft.method.trim().toUpperCase() || "GET";

  const effective = effectiveSettings(converted.settings, chain);
  const request = { method: draft.method, url: draft.url, body: draft.body, protocol: draft.protocol };
  const prepared = prepareRequest({ request, effective, variables: initial, random: tools.random });
  for (const secret of secretsOf(effective.authorization, resolveInitial)) secrets.add(secret);

  const mode = effective.authorization.mode;
  if (inertAuthModes.includes(mode)) result.warnings.push(stepText.notApplied(mode));
  if (prepared.bodyMode === "binary") {
    result.warnings.push(stepText.binaryLeftOut);
    prepared.bodyRaw = "";
  }

  const scriptsOn = input.scripts !== false;
  const own = effective.settings;
  const scripts = own.http.scripts;
  if (!scriptsOn && hasText(scripts.preRequest, scripts.postResponse)) result.warnings.push(stepText.scriptsOff);
  const scopes = scriptsOn ? scopedScripts(chain, draft.protocol) : [];
  const ownScripts = scriptsOn ? own : blankScripts(own);
  const collector = consoleCollector(context.mask);
  const runInfo = { requestId: input.request.id, iteration: input.runInfo?.iteration ?? 0, iterationCount: input.runInfo?.iterationCount ?? 1 };
  const phaseInput = {
    scopes,
    settings: ownScripts,
    requestName: result.name,
    jar: input.jar,
    iterationData: input.dataRow,
    runInfo,
    console: collector.push,
  };
  const finish = (r: RequestRunResult, state: RunState): StepOutcome => {
    const read = collector.read();
    return { result: { ...r, tests: [...read.tests, ...r.tests], console: read.console }, state };
  };

  let before: ScriptRunOutput;
  const scriptable: ScriptableRequest = { bodyMode: prepared.bodyMode, bodyRaw: prepared.bodyRaw, headers: prepared.headers, method: prepared.method, url: prepared.url };
  try {
    before = await tools.sandbox.run("preRequest", { ...phaseInput, globals: given.globals, environmentVariables: runtime, request: scriptable }, input.signal);
  } catch (error) {
    return finish(failed(result, "pre_request_script_failed", errorMessage(error), context.mask()), given);
  }

  const finalVariables = { ...before.globals, ...before.environmentVariables };
  let finalised;
  try {
    finalised = await finaliseRequest({ request, effective, prepared, scripted: before.request, variables: finalVariables, random: tools.random, now: tools.now });
  } catch (error) {
    return finish(failed(result, "request_failed", errorMessage(error), context.mask()), given);
  }
  let mask = context.mask();
  result.method = stored.protocol === "MCP" ? result.method : finalised.method;
  result.url = mask.url(finalised.url);
  result.requestHeaders = mask.headers(finalised.headers);
  result.missingVariables = finalised.missingVariables;

  const invalid = validatePrepared(finalised, own.http.options.resolveVariablesBeforeSend);
  if (invalid) {
    const detail = baseMissing ? `${invalid.detail} ${noBaseHint(input.environment && { name: input.environment.name, variables: input.environment.variables.map((v) => v.key) }, input.baseVar)}` : invalid.detail;
    return finish(failed(result, invalid.code.toLowerCase(), detail, mask), given);
  }
  if (finalised.missingVariables.length > 0) result.warnings.push(stepText.unresolved(finalised.missingVariables));

  const sendInput = {
    method: finalised.method,
    url: finalised.url,
    headers: finalised.headers,
    body: finalised.bodyBytes,
    timeoutMs: (input.timeoutMs ?? 0) > 0 ? input.timeoutMs! : effective.timeoutMs,
    disableRedirects: !own.http.options.followRedirects,
    skipTlsVerification: !own.http.options.validateTlsCertificates,
  };
  const hasCookieHeader = finalised.headers.some((h) => h.name.trim().toLowerCase() === "cookie");
  if (input.jar && !hasCookieHeader && input.jar.cookiesFor(finalised.url, (tools.now ?? Date.now)()).length > 0) {
    result.requestHeaders.push({ name: "Cookie", value: maskText });
  }

  const sender = wrappedSender(tools.send, { digest: finalised.digest, ntlm: finalised.ntlm, jar: input.jar, mcp: stored.protocol === "MCP", now: tools.now });
  let sent: { result: SendResult; attempts: number };
  try {
    sent = await sendWithRetries(sender, sendInput, { retries: input.retries ?? 0, retryDelayMs: input.retryDelayMs ?? 1000, wait, signal: input.signal });
  } catch (error) {
    const code = error instanceof StepError ? error.code : "request_failed";
    return finish(failed(result, code, errorMessage(error), mask), given);
  }
  const answer = sent.result;
  if (sent.attempts > 1) result.attempts = sent.attempts;
  const bodyText = decoder.decode(answer.body);
  result.statusCode = answer.statusCode;
  result.statusText = reasonPhrase(answer.status);
  result.durationMs = answer.durationMs;
  result.response = recordedResponse(answer, bodyText, input.maxBodyChars ?? defaultMaxBodyChars, mask);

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
      input.signal,
    );
  } catch (error) {
    result = failed(result, "post_response_script_failed", errorMessage(error), mask);
  }

  const assertionVariables = { ...given.globals, ...runtime, ...after.globals, ...after.environmentVariables };
  const inherited = inheritedAssertions(chain).map((a) => ({ assertions: [a.assertion], inheritedFrom: a.scope === "Collection" ? stepText.collectionScope(a.scopeName) : stepText.folderScope(a.scopeName) }));
  mask = context.mask();
  result.tests = await assertionTests(
    [...inherited, { assertions: own.http.assertions ?? [] }],
    { statusCode: answer.statusCode, headers: answer.headers, body: bodyText, durationMs: answer.durationMs, sizeBytes: answer.body.length },
    { resolve: (t) => resolveTemplates(t, assertionVariables), judge: tools.judge, method: finalised.method, url: finalised.url, signal: input.signal },
    mask,
  );
  const contract = contractTest(
    { override: input.contract, collectionSettingsJson: input.collection.settingsJson },
    { method: finalised.method, url: finalised.url },
    { statusCode: answer.statusCode, headers: answer.headers, body: bodyText, truncated: answer.truncated },
    mask.text,
  );
  if (contract.test) result.tests.push(contract.test);
  if (contract.warning) result.warnings.push(contract.warning);

  const jump = "nextRequest" in after ? after.nextRequest : before.nextRequest;
  const next = nextState(given, runtime, after, jump);
  result.variablesSet = next.variablesSet;

  let extraFailure = false;
  if (soap) {
    const fault = parseSoapFault(bodyText);
    if (fault) {
      extraFailure = true;
      result.warnings.push(mask.text(faultSummary(fault)));
    }
  }
  if (stored.protocol === "MCP" && mcpCarriesError(answer.status)) extraFailure = true;
  const done = finish(result, result.error ? given : next.state);
  done.result.status = statusOf(done.result, extraFailure);
  return done;
}

function mcpCarriesError(status: string): boolean {
  return status.startsWith("JSON-RPC") || status === "Tool error" || status === "No MCP response" || status.startsWith("HTTP ");
}

function blankScripts(settings: RequestSettings): RequestSettings {
  return {
    ...settings,
    http: { ...settings.http, scripts: { ...settings.http.scripts, preRequest: "", postResponse: "" } },
    grpc: { ...settings.grpc, scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" } },
  };
}

export function recordedResponse(answer: SendResult, bodyText: string, maxBodyChars: number, mask: Mask): RequestRunResult["response"] {
  const cut = bodyText.length > maxBodyChars;
  // Secrets the server echoes back are masked here too; scripts and assertions saw the real answer.
  const body = mask.text(cut ? bodyText.slice(0, maxBodyChars) + stepText.truncated(answer.body.length) : bodyText);
  return { headers: mask.headers(answer.headers), body, sizeBytes: answer.body.length, truncated: cut || answer.truncated };
}
