// The run step against the recording request peer, with the real script engine in-process and
// Node's HTTP client as the road: retries, masking, the base URL, form bodies, cookies,
// redirects, statuses, SOAP faults, AWS and the auth warnings, and failures that stay results.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CookieJar } from "../../requests/cookies/jar";
import type { GrpcRequest, GrpcResult } from "../../requests/roads/types";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { createScriptSandbox, type ScriptSandbox } from "../scripts";
import { inProcessConnection } from "../scripts/testing/inProcess";
import { makeContract } from "../contract";
import { maskText as M } from "../mask";
import { postResponse, preRequest, recordedStep, row, storedCollection, type RequestSpec } from "./testing";
import { freshState, type RunEnvironment, type StepInput } from "./types";

interface Entry {
  method: string;
  path: string;
  url: string;
  headers: Record<string, string>;
  body: string;
}

let peer: ScriptedPeer<Entry>;
let sandbox: ScriptSandbox;

beforeAll(async () => {
  [peer, sandbox] = await Promise.all([startScriptedPeer<Entry>("request_peer.mjs"), inProcessConnection().then((connection) => createScriptSandbox({ connection }))]);
});
afterAll(async () => {
  sandbox.dispose();
  await peer.stop();
});

const env = (variables: Record<string, string>, secret: string[] = []): RunEnvironment => ({
  name: "Dev",
  variables: Object.entries(variables).map(([key, value]) => ({ key, value, isSecret: secret.includes(key) })),
});

async function step(spec: RequestSpec, extra: Partial<StepInput> = {}, tools: Partial<StepInput["tools"]> = {}) {
  return recordedStep(spec, extra, { send: nodeSender, sandbox, judge: null, ...tools });
}

const seen = async (path: string) => (await peer.log()).filter((e) => e.url === path || e.path === path);

describe("runOne over HTTP", () => {
  it("retries 503 with waits of 1000 then 2000 ms and passes on the third answer", async () => {
    const { result, waits } = await step({ url: `${peer.url}/flaky?k=retries` }, { retries: 2 });
    expect(waits).toEqual([1000, 2000]);
    expect(await seen("/flaky?k=retries")).toHaveLength(3);
    expect(result).toMatchObject({ status: "passed", attempts: 3, statusCode: 200, statusText: "OK" });
  });

  it("does not retry a 404 or a refused connection's invalid URL, and stops retrying at the last attempt", async () => {
    const missing = await step({ url: `${peer.url}/missing` }, { retries: 3 });
    expect(missing.waits).toEqual([]);
    expect(missing.result).toMatchObject({ status: "failed", statusCode: 404, statusText: "Not Found" });
    expect(missing.result.attempts).toBeUndefined();
    const stillBusy = await step({ url: `${peer.url}/flaky?k=once` }, { retries: 1 });
    expect(stillBusy.result).toMatchObject({ status: "failed", statusCode: 503, attempts: 2 });
  });

  it("a cancel during the retry wait ends the step with the answer it had", async () => {
    const stop = new AbortController();
    const { result } = await step({ url: `${peer.url}/flaky?k=cancel` }, { retries: 5, signal: stop.signal }, { wait: async () => stop.abort() });
    expect(await seen("/flaky?k=cancel")).toHaveLength(1);
    expect(result).toMatchObject({ statusCode: 503, status: "failed" });
  });

  it("masks bearer tokens, credential headers and query values everywhere it reports, while the peer gets them all", async () => {
    const { result } = await step({
      url: `${peer.url}/echo?api_key=xyz1&token={{token}}`,
      http: { headers: [row("Authorization", "Bearer abc.def.ghi"), row("X-Access-Token", "qwerty1")] },
    });
    const [got] = await seen("/echo?api_key=xyz1&token={{token}}");
    expect(got.headers.authorization).toBe("Bearer abc.def.ghi");
    expect(got.headers["x-access-token"]).toBe("qwerty1");
    expect(result.url).toBe(`${peer.url}/echo?api_key=${M}&token={{token}}`);
    expect(result.requestHeaders).toEqual(
      expect.arrayContaining([
        { name: "Authorization", value: `Bearer ${M}` },
        { name: "X-Access-Token", value: M },
      ]),
    );
    expect(result.missingVariables).toEqual(["token"]);
    expect(result.warnings).toContain("Sent with unresolved variables: {{token}}.");
    // The echoed request in the body is the server's answer; what the run itself reports is masked.
    const reported = JSON.stringify({ ...result, response: undefined });
    for (const secret of ["abc.def.ghi", "xyz1", "qwerty1"]) expect(reported).not.toContain(secret);
  });

  it("masks secret environment values in the URL, console lines and the echoed body", async () => {
    const { result } = await step(
      { url: `${peer.url}/echo?q={{apiSecret}}`, http: { scripts: postResponse('console.log("got", pm.environment.get("apiSecret"), pm.response.text().includes(pm.environment.get("apiSecret")))') } },
      { environment: env({ apiSecret: "hunter22" }, ["apiSecret"]) },
    );
    expect(result.url).toBe(`${peer.url}/echo?q=${M}`);
    expect(result.console).toContainEqual({ level: "info", message: "console.log", detail: `got ${M} true` });
    expect(result.response?.body).not.toContain("hunter22");
  });

  it("puts the environment's base variable in front of a relative URL", async () => {
    const { result } = await step({ url: "/users?x=1" }, { environment: env({ token: "t", BaseURL: `127.0.0.1:${peer.port}/` }) });
    expect(result.autoBase).toEqual({ variable: "BaseURL", value: `http://127.0.0.1:${peer.port}`, environment: "Dev" });
    expect(result.url).toBe(`${peer.url}/users?x=1`);
    expect((await seen("/users?x=1")).map((e) => e.method)).toEqual(["GET"]);
  });

  it.each([
    [env({ token: "t" }), undefined, 'in environment "Dev": looked for baseUrl, base_url, baseURL, url, apiUrl, api_url, host (an http(s) URL or host:port). Its variables: token.'],
    [undefined, undefined, "in no environment (choose one): looked for baseUrl, base_url, baseURL, url, apiUrl, api_url, host (an http(s) URL or host:port)."],
    [env({ baseUrl: "ftp://x", host: "has blank" }), "api", 'in environment "Dev": looked for "api" (an http(s) URL or host:port). Its variables: baseUrl, host.'],
  ])("without a usable base, invalid_url names where it looked (%#)", async (environment, baseVar, ending) => {
    const { result } = await step({ url: "/users" }, { environment, baseVar });
    expect(result.status).toBe("error");
    expect(result.error?.code).toBe("invalid_url");
    expect(result.error?.message.endsWith(` No base URL for this relative URL ${ending}`)).toBe(true);
  });

  it("sends form-data that busboy reads, with the Quelvar boundary", async () => {
    const { result } = await step({ method: "POST", url: `${peer.url}/form`, body: "a=1\nb=2", http: { bodyMode: "form-data" } });
    const answer = JSON.parse(result.response!.body) as { fields: string[][]; contentType: string };
    expect(answer.fields).toEqual([
      ["a", "1"],
      ["b", "2"],
    ]);
    expect(answer.contentType.startsWith("multipart/form-data; boundary=----QuelvarFormBoundary")).toBe(true);
  });

  it("sends urlencoded pairs from a JSON object", async () => {
    const { result } = await step({ method: "POST", url: `${peer.url}/form`, body: '{"a":"x y","n":2}', http: { bodyMode: "x-www-form-urlencoded" } });
    expect(JSON.parse(result.response!.body)).toEqual({ fields: [["a", "x y"], ["n", "2"]], contentType: "application/x-www-form-urlencoded" });
  });

  it("keeps cookies across requests through the given jar and lists the jar's Cookie masked", async () => {
    const jar = new CookieJar();
    const login = await step({ url: `${peer.url}/login` }, { jar });
    expect(login.result).toMatchObject({ statusCode: 200, status: "passed" });
    const home = await step({ url: `${peer.url}/home` }, { jar });
    expect(home.result.statusCode).toBe(200);
    expect(home.result.requestHeaders).toContainEqual({ name: "Cookie", value: M });
  });

  it('reports a redirect loop as unreachable "Stopped after 20 redirects."', async () => {
    const { result } = await step({ url: `${peer.url}/loop` }, { jar: new CookieJar() });
    expect(result).toMatchObject({ status: "error", error: { code: "unreachable", message: "Stopped after 20 redirects." } });
  });

  it("a SOAP fault fails the request with the fault as a warning", async () => {
    const { result } = await step({ protocol: "SOAP", method: "POST", url: `${peer.url}/soap-fault`, body: "<x/>" });
    expect(result.status).toBe("failed");
    expect(result.warnings.join(" ")).toContain("Bad request");
  });

  it("without tests 404 fails; one passing script test makes it pass", async () => {
    expect((await step({ url: `${peer.url}/missing` })).result.status).toBe("failed");
    const tested = await step({ url: `${peer.url}/missing`, http: { scripts: postResponse('pm.test("answered", () => pm.expect(pm.response.code).to.equal(404))') } });
    expect(tested.result.status).toBe("passed");
    expect(tested.result.tests).toEqual([{ name: "answered", passed: true }]);
  });

  it("runs inherited assertions first, marked with their scope, then the request's own", async () => {
    const status = (expected: string) => ({ id: expected, enabled: true, source: "status", operator: "equals", expected });
    const { result } = await step(
      { url: `${peer.url}/echo`, folderId: "f1", http: { assertions: [status("200")] } },
      { collection: storedCollection({ assertions: [status("201")] }), folders: [{ id: "f1", parentId: "", name: "Users", settingsJson: JSON.stringify({ assertions: [status("200")] }) }] },
    );
    expect(result.tests.map((t) => [t.inheritedFrom, t.passed, t.source])).toEqual([
      ["Collection Shop", false, "assertion"],
      ["Folder Users", true, "assertion"],
      [undefined, true, "assertion"],
    ]);
    expect(result.status).toBe("failed");
    expect(result.path).toBe("Shop/Users/Request " + result.requestId.slice(1));
  });

  it("a pre-request script sets a variable that the sent header and the next request's state carry", async () => {
    const { result, state } = await step(
      { url: `${peer.url}/echo`, http: { headers: [row("X-Who", "{{who}}")], scripts: preRequest('pm.variables.set("who", "script"); pm.globals.set("g", "1"); pm.execution.setNextRequest(null)') } },
      { environment: env({ who: "env" }) },
    );
    expect(JSON.parse(result.response!.body).headers["x-who"]).toBe("script");
    expect(state).toEqual({ globals: { g: "1" }, scriptVariables: { who: "script" }, nextRequest: null });
    expect(result.variablesSet.sort()).toEqual(["g", "who"]);
  });

  it("a failing pre-request script ends the step and hands back the state it was given", async () => {
    const given = { globals: { a: "1" }, scriptVariables: { b: "2" }, nextRequest: "X" };
    const { result, state } = await step({ url: `${peer.url}/echo?k=pre`, http: { scripts: preRequest('pm.globals.set("a", "changed"); throw new Error("nope")') } }, { state: given });
    expect(result.status).toBe("error");
    expect(result.error?.code).toBe("pre_request_script_failed");
    expect(result.error?.message).toContain("nope");
    expect(state).toEqual({ globals: { a: "1" }, scriptVariables: { b: "2" } });
    expect(await seen("/echo?k=pre")).toEqual([]);
  });

  it("a failing post-response script keeps the answer and the assertions and reports an error", async () => {
    const { result } = await step({ url: `${peer.url}/echo`, http: { scripts: postResponse('throw new Error("after")'), assertions: [{ id: "s", enabled: true, source: "status", operator: "equals", expected: "200" }] } });
    expect(result).toMatchObject({ status: "error", statusCode: 200, error: { code: "post_response_script_failed" } });
    expect(result.tests).toHaveLength(1);
  });

  it("scripts turned off run nothing and say so", async () => {
    const { result } = await step({ url: `${peer.url}/echo`, http: { headers: [row("X-S", "{{s}}")], scripts: preRequest('pm.variables.set("s", "ran")') } }, { scripts: false });
    expect(JSON.parse(result.response!.body).headers["x-s"]).toBe("{{s}}");
    expect(result.warnings).toContain("Scripts are turned off for this run, so pre-request and test scripts did not run.");
  });

  it("an AWS request with an unset secret fails before sending, without the not-applied warning", async () => {
    const { result } = await step({ url: `${peer.url}/echo?k=aws`, http: { authMode: "AWS signature", auth: { awsAccessKeyId: "AKID", awsSecretAccessKey: "{{awsSecretAccessKey}}" } } });
    expect(result).toMatchObject({ status: "error", error: { code: "request_failed", message: "Add {{awsSecretAccessKey}} to the environment, or replace it, before sending an AWS-signed request." } });
    expect(result.warnings).toEqual([]);
    expect(await seen("/echo?k=aws")).toEqual([]);
  });

  it.each([
    ["Hawk authentication", ['"Hawk authentication" auth is not applied by the collection runner yet.']],
    ["OAuth 1.0", ['"OAuth 1.0" auth is not applied by the collection runner yet.']],
    ["mTLS certificate", ['"mTLS certificate" auth is not applied by the collection runner yet.']],
    ["Digest auth", []],
    ["NTLM authentication", []],
    ["Bearer token", []],
  ])("HTTP with %s warns %j", async (authMode, warnings) => {
    const { result } = await step({ url: `${peer.url}/echo`, http: { authMode, auth: { basicUsername: "u", basicPassword: "p", bearerToken: "tok1" } } });
    expect(result.warnings).toEqual(warnings);
  });

  it("a binary body is left out with a warning", async () => {
    const { result } = await step({ method: "POST", url: `${peer.url}/echo`, body: "AAEC", http: { bodyMode: "binary" } });
    expect(result.warnings).toContain("Binary bodies are not sent by the collection runner yet; the body was left out.");
    expect(JSON.parse(result.response!.body).body).toBe("");
  });

  it("cuts a long body to the limit and says how big it was", async () => {
    const { result } = await step({ url: `${peer.url}/echo` }, { maxBodyChars: 10 });
    expect(result.response!.body).toMatch(/^.{10}\n… \[truncated, \d+ bytes in total\]$/s);
    expect(result.response!.truncated).toBe(true);
  });

  it.each([
    [{ protocol: "WebSocket" as const, url: "ws://x" }, "unsupported_protocol", "WebSocket requests are interactive and are not sent by the collection runner; open the request to send it."],
    [{ protocol: "gRPC" as const, url: "grpc://x/a.B/C" }, "unsupported_protocol", "gRPC requests are interactive and are not sent by the collection runner; open the request to send it."],
    [{ url: "" }, "empty_url", "Request URL is required."],
    [{ url: "ftp://h/x" }, "unsupported_scheme", "Unsupported URL scheme: ftp."],
    [{ url: "http://h/{{nope}}", http: { options: { resolveVariablesBeforeSend: true, followRedirects: true, validateTlsCertificates: true } } }, "unresolved_variables", "Missing variables: {{nope}}"],
    [{ url: "http://127.0.0.1:1/" }, "request_failed", undefined],
    [{ protocol: "MCP" as const, url: "http://h/mcp", settings: { mcp: { operation: "tools/call", target: "" } } }, "invalid_mcp_request", "Enter the tool name to call."],
  ])("a failure is a result: %j gives %s", async (spec, code, message) => {
    const { result, state } = await step(spec);
    expect(result.status).toBe("error");
    expect(result.error?.code).toBe(code);
    if (message !== undefined) expect(result.error?.message).toBe(message);
    expect(state).toEqual(freshState());
  });
});

describe("runOne over gRPC", () => {
  const ok = (over: Partial<GrpcResult> = {}): GrpcResult => ({
    statusCode: 0,
    status: "OK",
    metadata: [{ name: "m", value: "1" }],
    trailers: [{ name: "t", value: "2" }],
    messageJson: '{"ok":true}',
    durationMs: 3,
    errorMessage: "",
    methodType: "unary",
    errorGrpcStatus: "",
    errorCode: "",
    ...over,
  });

  it("refuses an http(s) target with the gRPC address text and never calls", async () => {
    const calls: GrpcRequest[] = [];
    const { result } = await step({ protocol: "gRPC", url: "https://h:443/pkg.Svc/M" }, {}, { grpc: async (r) => (calls.push(r), ok()) });
    expect(result.error).toEqual({
      code: "invalid_url",
      message:
        "A gRPC URL starts with grpc:// (plaintext) or grpcs:// (TLS), or is just host:port. http:// and https:// are not gRPC addresses: use a variable without the scheme, e.g. grpc://{{grpcHost}} with grpcHost = localhost:8081.",
    });
    expect(calls).toEqual([]);
  });

  it("calls the scripted target, retries status 14 and passes on status 0", async () => {
    const calls: GrpcRequest[] = [];
    const answers = [ok({ statusCode: 14, status: "UNAVAILABLE", messageJson: "" }), ok()];
    const { result, waits } = await step(
      {
        protocol: "gRPC",
        url: "grpc://{{host}}/demo.Echo/Unary",
        body: '{"m":"{{m}}"}',
        http: { metadata: [row(" x-m ", "{{m}}")], authMode: "API key", auth: { apiKeyName: "x-key", apiKeyValue: "k3y-value", apiKeyPlacement: "query" } },
      },
      { retries: 2, environment: env({ host: "127.0.0.1:5", m: "hi" }) },
      { grpc: async (r) => (calls.push(r), answers.shift()!) },
    );
    expect(waits).toEqual([1000]);
    expect(calls).toHaveLength(2);
    expect(calls[0]).toMatchObject({ target: "127.0.0.1:5", serviceName: "demo.Echo", methodName: "Unary", plaintext: true, bodyJson: '{"m":"hi"}', timeoutMs: 30000 });
    expect(calls[0].metadata).toEqual([
      { name: "x-m", value: "hi" },
      { name: "x-key", value: "k3y-value" },
    ]);
    expect(result).toMatchObject({ status: "passed", method: "gRPC", attempts: 2, statusCode: 0, url: "grpc://127.0.0.1:5/demo.Echo/Unary" });
    expect(result.response?.headers).toEqual([
      { name: "m", value: "1" },
      { name: "trailer:t", value: "2" },
    ]);
    expect(JSON.stringify(result)).not.toContain("k3y-value");
  });

  it("a script may change the target; a non-zero status without tests fails; other modes warn", async () => {
    const calls: GrpcRequest[] = [];
    const { result } = await step(
      { protocol: "gRPC", url: "grpc://h:1/a.B/C", http: { authMode: "Digest auth", scripts: preRequest('pm.request.url.update("grpc://h:2/x.Y/Z")') } },
      {},
      { grpc: async (r) => (calls.push(r), ok({ statusCode: 5, status: "NOT_FOUND", messageJson: "", errorMessage: "missing" })) },
    );
    expect(calls[0]).toMatchObject({ target: "h:2", serviceName: "x.Y", methodName: "Z" });
    expect(result).toMatchObject({ status: "failed", statusText: "NOT_FOUND", warnings: ['"Digest auth" auth is not applied by the collection runner yet.'] });
    expect(result.response?.body).toBe("missing");
  });
});

describe("runOne with the collection's contract", () => {
  const petsDocument = {
    openapi: "3.0.3",
    servers: [{ url: "/api/v1" }],
    paths: {
      "/pets": { get: { responses: { "200": { description: "ok", content: { "application/json": { schema: { type: "array", items: { $ref: "#/components/schemas/Pet" } } } } } } } },
      "/pets/{id}": { get: { responses: { "200": { description: "ok", content: { "application/json": { schema: { type: "object", properties: { tag: { enum: ["a", "b"] } } } } } } } } },
    },
    components: { schemas: { Pet: { type: "object", required: ["id", "name"], properties: { id: { type: "integer" }, name: { type: "string" } } } } },
  };
  const made = makeContract(petsDocument, "pets.yaml", 0);
  if (!("contract" in made)) throw new Error(made.error);
  const contract = made.contract;
  const withContract = (settings: Record<string, unknown> = {}) => ({ collection: storedCollection({ variables: { other: "kept" }, contract: { ...contract, ...settings } }) });
  const answer = (path: string, body: string, contentType = "application/json") =>
    peer.script({ answers: { [path]: { status: 200, headers: { "content-type": contentType }, body } } });

  it("fails the contract test of a body that breaks the schema and passes one that fits", async () => {
    await answer("/api/v1/pets", '[{"id":1}]');
    const broken = await step({ url: "{{baseUrl}}/api/v1/pets" }, { ...withContract(), environment: env({ baseUrl: peer.url }) });
    expect(broken.result.tests).toEqual([
      { name: "Contract: GET /pets → 200", passed: false, source: "assertion", expected: "body matches the response schema", actual: "1 problem", detail: "$[0].name is required but missing.", contract: true },
    ]);
    expect(broken.result.status).toBe("failed");
    await answer("/api/v1/pets", '[{"id":1,"name":"a"}]');
    const fine = await step({ url: "{{baseUrl}}/api/v1/pets" }, { ...withContract(), environment: env({ baseUrl: peer.url }) });
    expect(fine.result.tests).toEqual([{ name: "Contract: GET /pets → 200", passed: true, source: "assertion", expected: "body matches the response schema", actual: "matches", contract: true }]);
    expect(fine.result.status).toBe("passed");
  });

  it("warns for a request the document does not describe, and checks nothing when switched off", async () => {
    const unknown = await step({ url: `${peer.url}/api/v1/nope` }, withContract());
    expect(unknown.result.tests).toEqual([]);
    expect(unknown.result.warnings).toEqual(["Contract: GET /api/v1/nope is not in the OpenAPI document, so its response was not checked."]);
    const off = await step({ url: `${peer.url}/api/v1/nope` }, withContract({ enabled: false }));
    expect(off.result.warnings).toEqual([]);
  });

  it("takes the run's own contract over the collection's", async () => {
    await answer("/api/v1/pets", "[]");
    const { result } = await step({ url: `${peer.url}/api/v1/pets` }, { contract });
    expect(result.tests).toMatchObject([{ name: "Contract: GET /pets → 200", passed: true, contract: true }]);
  });

  it("masks secrets in the contract test and the warning", async () => {
    await answer("/api/v1/pets/s3cr3t-id", '{"tag":"s3cr3t-tag"}');
    const secrets = env({ baseUrl: peer.url, id: "s3cr3t-id", tag: "s3cr3t-tag" }, ["id", "tag"]);
    const { result } = await step({ url: "{{baseUrl}}/api/v1/pets/{{id}}" }, { ...withContract(), environment: secrets });
    expect(result.tests[0]).toMatchObject({ passed: false, detail: `$.tag is "${M}", not one of "a", "b".`, contract: true });
    const unknown = await step({ url: "{{baseUrl}}/api/v1/other/{{id}}" }, { ...withContract(), environment: secrets });
    expect(unknown.result.warnings).toEqual([`Contract: GET /api/v1/other/${M} is not in the OpenAPI document, so its response was not checked.`]);
  });

  it("never checks a gRPC call", async () => {
    const { result } = await step({ protocol: "gRPC", url: "grpc://h:1/a.B/C" }, withContract(), {
      grpc: async (): Promise<GrpcResult> => ({ statusCode: 0, status: "OK", metadata: [], trailers: [], messageJson: "{}", durationMs: 1, errorMessage: "", methodType: "unary", errorGrpcStatus: "", errorCode: "" }),
    });
    expect(result.tests).toEqual([]);
    expect(result.warnings).toEqual([]);
  });
});
