// The gRPC branch of the run step: the call as a scriptable request (metadata as headers, the
// address as the URL), read back into a call after the scripts, status 14 retried, passed on status 0.
import { grpcAuthorizationMetadata } from "../../requests/auth/apply";
import { authModeOf } from "../../requests/auth/modes";
import { readRequestSettings, scopedScripts } from "../../requests/model";
import { buildGrpcRequest, parseGrpcAddress } from "../../requests/roads/grpc-request";
import type { GrpcResult, Header } from "../../requests/roads/types";
import { effectiveSettings } from "../prepare";
import type { ScriptRunOutput } from "../scripts";
import { resolveTemplates } from "../templates";
import { assertionTests, consoleCollector, emptyResult, nextState, type StepContext } from "./runOne";
import { errorMessage, StepError } from "./send";
import { stepText } from "./strings";
import { realWait, type RequestRunResult, type RunState, type StepInput, type StepOutcome } from "./types";

/** The modes the runner applies; any other adds the not-applied warning. */
export const appliedModes = new Set(["Inherit auth", "No auth", "Bearer token", "JWT Bearer", "OAuth 2.0", "Basic auth", "API key"]);
const unavailable = 14;
const defaultTimeoutMs = 30_000;

const blank = (text: string) => text.trim() === "";

function failed(result: RequestRunResult, code: string, message: string, context: StepContext): RequestRunResult {
  return { ...result, status: "error", error: { code, message: context.mask().text(message) } };
}

export async function runGrpc(input: StepInput, given: RunState, context: StepContext): Promise<StepOutcome> {
  const { tools } = input;
  const call = tools.grpc!;
  const wait = tools.wait ?? realWait;
  const { runtime, chain, secrets } = context;
  let result = emptyResult(input, stepText.grpcLabel);
  const initial = { ...given.globals, ...runtime };
  const resolve = (t: string) => resolveTemplates(t, initial, tools.random);
  const settings = readRequestSettings(input.request.settingsJson);
  const effective = effectiveSettings(settings, chain);
  const mode = authModeOf(effective.authorization.mode);
  if (!appliedModes.has(mode)) result.warnings.push(stepText.notApplied(mode));

  const scriptsOn = input.scripts !== false;
  const { http, grpc } = settings;
  if (!scriptsOn && [grpc.scripts.beforeInvoke, grpc.scripts.afterResponse, http.scripts.preRequest, http.scripts.postResponse].some((t) => !blank(t))) {
    result.warnings.push(stepText.scriptsOff);
  }
  const collector = consoleCollector(context.mask);
  const finish = (r: RequestRunResult, state: RunState): StepOutcome => {
    const read = collector.read();
    return { result: { ...r, tests: [...read.tests, ...r.tests], console: read.console }, state };
  };
  const authHeaders = grpcAuthorizationMetadata(effective.authorization, resolve);
  for (const h of authHeaders) if (!blank(h.value)) secrets.add(h.value.replace(/^(Bearer|Basic) /, ""));
  const metadata: Header[] = http.metadata.filter((r) => r.enabled && !blank(r.key)).map((r) => ({ name: r.key.trim(), value: resolve(r.value) }));

  let address;
  try {
    address = parseGrpcAddress(resolve(input.request.url), grpc.plaintext, grpc.serviceName, grpc.methodName);
  } catch (error) {
    return finish(failed(result, "invalid_url", errorMessage(error), context), given);
  }
  const scheme = /^(grpcs?):\/\//i.exec(resolve(input.request.url).trim());
  const url = `${scheme ? `${scheme[1].toLowerCase()}://` : ""}${address.host}/${address.service}/${address.method}`;
  const phaseInput = {
    scopes: scriptsOn ? scopedScripts(chain, "gRPC") : [],
    settings: scriptsOn ? settings : { http: { scripts: { preRequest: "", postResponse: "" } }, grpc: { scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" } } },
    requestName: result.name,
    jar: input.jar,
    iterationData: input.dataRow,
    runInfo: { requestId: input.request.id, iteration: input.runInfo?.iteration ?? 0, iterationCount: input.runInfo?.iterationCount ?? 1 },
    console: collector.push,
  };

  let before: ScriptRunOutput;
  try {
    before = await tools.sandbox.run(
      "beforeInvoke",
      { ...phaseInput, globals: given.globals, environmentVariables: runtime, request: { bodyMode: "raw", bodyRaw: input.request.body, headers: [...metadata, ...authHeaders], method: "POST", url } },
      input.signal,
    );
  } catch (error) {
    return finish(failed(result, "pre_request_script_failed", errorMessage(error), context), given);
  }
  const finalVariables = { ...before.globals, ...before.environmentVariables };
  const finalResolve = (t: string) => resolveTemplates(t, finalVariables, tools.random);
  let request;
  try {
    // The scripted URL names the service and method; the stored ones are not read again.
    ({ request } = buildGrpcRequest(
      {
        url: before.request.url,
        body: before.request.bodyRaw,
        metadata: before.request.headers.map((h) => ({ key: h.name, value: h.value, enabled: true })),
        validateTlsCertificates: http.options.validateTlsCertificates,
        grpc: { ...grpc, serviceName: "", methodName: "" },
      },
      { resolve: finalResolve, run: { timeLimitMs: input.timeoutMs ?? 0, defaultTimeoutMs: input.defaultTimeoutMs ?? defaultTimeoutMs } },
    ));
  } catch (error) {
    return finish(failed(result, "invalid_url", errorMessage(error), context), given);
  }
  const mask = context.mask();
  result.url = mask.url(`${request.plaintext ? "grpc" : "grpcs"}://${request.target}/${request.serviceName}/${request.methodName}`);
  result.requestHeaders = mask.headers(request.metadata);

  let answer: GrpcResult | undefined;
  let attempts = 0;
  const most = 1 + Math.min(10, Math.max(0, Math.floor(input.retries ?? 0)));
  const retryDelayMs = input.retryDelayMs ?? 1000;
  for (;;) {
    attempts += 1;
    let failure: StepError | undefined;
    try {
      answer = await call(request, input.signal);
    } catch (error) {
      failure = new StepError(input.signal?.aborted ? "cancelled" : "request_failed", errorMessage(error));
    }
    const retry = failure ? failure.code !== "cancelled" : answer!.statusCode === unavailable;
    if (!retry || attempts >= most || input.signal?.aborted) {
      if (failure) return finish(failed(result, failure.code, failure.message, context), given);
      break;
    }
    await wait(retryDelayMs * 2 ** (attempts - 1), input.signal);
    if (input.signal?.aborted) {
      if (failure) return finish(failed(result, "cancelled", failure.message, context), given);
      break;
    }
  }
  if (attempts > 1) result.attempts = attempts;
  const got = answer!;
  const body = got.messageJson.trim() !== "" ? got.messageJson : got.errorMessage || got.status;
  const headers = [...got.metadata, ...got.trailers.map((t) => ({ name: `trailer:${t.name}`, value: t.value }))];
  const size = new TextEncoder().encode(body).length;
  result.statusCode = got.statusCode;
  result.statusText = got.status.trim() !== "" ? got.status : String(got.statusCode);
  result.durationMs = got.durationMs;
  result.response = { headers: mask.headers(headers), body: mask.text(body), sizeBytes: size, truncated: false };

  let after = before;
  try {
    after = await tools.sandbox.run(
      "afterResponse",
      {
        ...phaseInput,
        globals: before.globals,
        environmentVariables: before.environmentVariables,
        request: before.request,
        response: { body, headers, responseTime: got.durationMs, status: result.statusText, statusCode: got.statusCode },
      },
      input.signal,
    );
  } catch (error) {
    result = failed(result, "post_response_script_failed", errorMessage(error), context);
  }
  const variables = { ...given.globals, ...runtime, ...after.globals, ...after.environmentVariables };
  result.tests = await assertionTests(
    [{ assertions: http.assertions ?? [] }],
    { statusCode: got.statusCode, headers, body, durationMs: got.durationMs, sizeBytes: size },
    { resolve: (t) => resolveTemplates(t, variables), judge: tools.judge, method: "gRPC", url: result.url, signal: input.signal },
    context.mask(),
  );
  const jump = "nextRequest" in after ? after.nextRequest : before.nextRequest;
  const next = nextState(given, runtime, after, jump);
  result.variablesSet = next.variablesSet;
  const done = finish(result, result.error ? given : next.state);
  const r = done.result;
  r.status = r.error ? "error" : r.tests.length > 0 ? (r.tests.every((t) => t.passed) ? "passed" : "failed") : got.statusCode === 0 ? "passed" : "failed";
  return done;
}
