// Effective settings, preparation, finalisation and validation as tables over real settings read
// from stored JSON, a real scope chain and the real template resolver.
import { describe, expect, it } from "vitest";
import { authModes, defaultAuthFields, readRequestSettings, scopeChain, type AuthFields, type ProtocolLabel } from "../../requests/model";
import { effectiveSettings, finaliseRequest, prepareRequest, validatePrepared, type PreparedRequest } from ".";
import type { RandomSource } from "../templates";

const counting = (): RandomSource => {
  let n = 0;
  return (bytes) => {
    for (let i = 0; i < bytes.length; i++) bytes[i] = (n++ * 37 + 11) & 0xff;
  };
};

interface Spec {
  method?: string;
  url?: string;
  body?: string;
  protocol?: ProtocolLabel;
  http?: Record<string, unknown>;
  auth?: Partial<AuthFields>;
  authMode?: string;
  scope?: Record<string, unknown>;
  extra?: Record<string, unknown>;
}

function setup(spec: Spec) {
  const settings = readRequestSettings(
    JSON.stringify({
      ...spec.extra,
      http: { headers: [], authMode: spec.authMode ?? "No auth", auth: { ...defaultAuthFields("{{token}}"), ...spec.auth }, ...spec.http },
    }),
  );
  const chain = scopeChain({ id: "c", name: "C", settingsJson: JSON.stringify(spec.scope ?? {}) }, "", []);
  const request = { method: spec.method ?? "POST", url: spec.url ?? "http://h.test/p", body: spec.body ?? "", protocol: spec.protocol ?? "HTTP" };
  return { request, effective: effectiveSettings(settings, chain) };
}

const row = (key: string, value: string, enabled = true) => ({ id: key, key, value, description: "", enabled });

async function run(spec: Spec, variables: Record<string, string> = {}, script?: (p: PreparedRequest) => PreparedRequest, finalVars = variables) {
  const { request, effective } = setup(spec);
  const random = counting();
  const prepared = prepareRequest({ request, effective, variables, random });
  const scripted = script ? script(structuredClone(prepared)) : prepared;
  const finalised = await finaliseRequest({ request, effective, prepared, scripted, variables: finalVars, random, now: () => Date.UTC(2026, 0, 2) });
  return { prepared, finalised };
}

const header = (headers: { name: string; value: string }[], name: string) => headers.filter((h) => h.name.toLowerCase() === name.toLowerCase()).map((h) => h.value);
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("effectiveSettings", () => {
  const inheritable = authModes.filter((mode) => mode !== "Inherit auth");
  it.each(inheritable)("an inheriting request takes the collection's %s with its fields", (mode) => {
    const { effective } = setup({ authMode: "Inherit auth", scope: { auth: { mode, bearerToken: "scope-token", basicUsername: "u" } } });
    expect(effective.authorization.mode).toBe(mode);
    expect(effective.settings.http.authMode).toBe(mode);
    expect(effective.authorization.fields.bearerToken).toBe("scope-token");
    expect(effective.settings.http.auth.basicUsername).toBe("u");
  });

  it("a request with its own mode keeps it; an unknown inherited mode stays Inherit auth", () => {
    expect(setup({ authMode: "Basic auth", scope: { auth: { mode: "Bearer token" } } }).effective.authorization.mode).toBe("Basic auth");
    expect(setup({ authMode: "Inherit auth", scope: { auth: { mode: "Kerberos" } } }).effective.authorization.mode).toBe("Inherit auth");
  });

  it.each([
    [5000, 7000, 5000],
    [0, 7000, 7000],
    [0, 0, 30000],
  ])("own timeout %i, inherited %i: %i", (own, inherited, expected) => {
    expect(setup({ http: { timeoutMs: own }, scope: { defaultTimeoutMs: inherited } }).effective.timeoutMs).toBe(expected);
  });
});

describe("prepareRequest", () => {
  it("upper-cases the method, an empty one is GET, and GET or HEAD carry no body", async () => {
    expect((await run({ method: " patch ", body: "x" })).prepared).toMatchObject({ method: "PATCH", bodyRaw: "x" });
    expect((await run({ method: "", body: "x" })).prepared).toMatchObject({ method: "GET", bodyRaw: "" });
    expect((await run({ method: "head", body: "x" })).prepared.bodyRaw).toBe("");
    expect((await run({ method: "POST", body: "x", http: { bodyMode: "none" } })).prepared.bodyRaw).toBe("");
  });

  it("enabled headers with a key, names trimmed, values resolved; disabled and blank rows left out", async () => {
    const { prepared } = await run({ http: { headers: [row(" X-A ", "{{a}}"), row("X-Off", "1", false), row("  ", "blank")] } }, { a: "one" });
    expect(prepared.headers).toEqual([{ name: "X-A", value: "one" }]);
    expect(prepared.headerTemplates).toEqual([{ name: "X-A", template: "{{a}}" }]);
  });

  it("writes the parameter rows into the URL's query once and appends the API key parameter", async () => {
    const { prepared } = await run(
      {
        url: "{{base}}/items?q={{q}}",
        http: { params: [row("q", "{{q}}"), row("off", "1", false)] },
        authMode: "API key",
        auth: { apiKeyName: "api_key", apiKeyPlacement: "query", apiKeyValue: "{{key}}" },
      },
      { base: "http://h.test", q: "a b", key: "k&1" },
    );
    expect(prepared.url).toBe("http://h.test/items?q=a b&api_key=k%261");
  });

  it.each([
    ["Basic auth", { basicUsername: "{{user}}", basicPassword: "pässword" }, [`Basic ${btoa("me:p\u00c3\u00a4ssword")}`]],
    ["Basic auth", { basicUsername: "", basicPassword: "" }, []],
    ["NTLM authentication", { basicUsername: "me", basicPassword: "pw" }, []],
    ["Digest auth", { basicUsername: "me", basicPassword: "pw" }, []],
    ["Bearer token", { bearerToken: "  {{token}}  " }, ["Bearer tok"]],
    ["JWT Bearer", { bearerToken: "jwt" }, ["Bearer jwt"]],
    ["OAuth 2.0", { bearerToken: "   " }, []],
    ["Hawk authentication", { bearerToken: "x" }, []],
  ] as const)("%s with %j adds Authorization %j", async (authMode, auth, expected) => {
    const { prepared } = await run({ authMode, auth }, { user: "me", token: "tok" });
    expect(header(prepared.headers, "Authorization")).toEqual(expected);
  });

  it("an API key in the header adds that header with the key's value", async () => {
    const { prepared } = await run({ authMode: "API key", auth: { apiKeyName: " X-Key ", apiKeyValue: "{{k}}" } }, { k: "secret1" });
    expect(prepared.headers).toEqual([{ name: "X-Key", value: "secret1" }]);
  });

  it("draws each dynamic variable once: the script sees the value the request sends", async () => {
    const { prepared, finalised } = await run({ body: '{"id":"{{$guid}}"}', http: { headers: [row("X-Id", "{{$randomInt}}")] } });
    expect(prepared.bodyRaw).not.toContain("{{$guid}}");
    expect(finalised.bodyRaw).toBe(prepared.bodyRaw);
    expect(header(finalised.headers, "X-Id")).toEqual(header(prepared.headers, "X-Id"));
    expect(finalised.missingVariables).toEqual([]);
  });

  it("a defined variable named like a dynamic one is used, not generated", async () => {
    const { prepared } = await run({ http: { headers: [row("X-Id", "{{$guid}}")] } }, { $guid: "mine" });
    expect(prepared.headers).toEqual([{ name: "X-Id", value: "mine" }]);
  });
});

describe("finaliseRequest", () => {
  it("re-resolves a header the script left as prepared, so a variable the script changed takes effect", async () => {
    const { finalised } = await run({ authMode: "Bearer token", auth: { bearerToken: "{{token}}" } }, { token: "old" }, undefined, { token: "new" });
    expect(header(finalised.headers, "Authorization")).toEqual(["Bearer new"]);
  });

  it("matches prepared headers one by one: a duplicate the script added is resolved as its own template", async () => {
    const spec = { http: { headers: [row("X-V", "{{v}}")] } };
    const { finalised } = await run(spec, { v: "1" }, (p) => ({ ...p, headers: [...p.headers, { name: "X-V", value: "1" }, { name: "X-W", value: "{{v}}" }] }), { v: "2" });
    expect(header(finalised.headers, "X-V")).toEqual(["2", "1"]);
    expect(header(finalised.headers, "X-W")).toEqual(["2"]);
  });

  it("a header the script changed is used as a template", async () => {
    const spec = { http: { headers: [row("X-V", "{{v}}")] } };
    const { finalised } = await run(spec, { v: "1" }, (p) => ({ ...p, headers: [{ name: "X-V", value: "set {{w}}" }] }), { v: "1", w: "by script" });
    expect(header(finalised.headers, "X-V")).toEqual(["set by script"]);
  });

  it.each([
    ["raw", "JSON", '{"a":1}', undefined, "application/json", '{"a":1}'],
    ["raw", "XML", "<a/>", undefined, "application/xml", "<a/>"],
    ["raw", "HTML", "<p>", undefined, "text/html", "<p>"],
    ["raw", "Text", "t", undefined, "text/plain", "t"],
    ["raw", "JavaScript", "1", undefined, "application/javascript", "1"],
    ["raw", "XML", "<a/>", "application/json", "application/xml", "<a/>"],
    ["raw", "XML", "<a/>", "  ", "application/xml", "<a/>"],
    ["raw", "JSON", "{}", "application/vnd.api+json", "application/vnd.api+json", "{}"],
    ["x-www-form-urlencoded", "JSON", "a=1\nb = x y&c\n=skip", undefined, "application/x-www-form-urlencoded", "a=1&b%20=%20x%20y&c="],
    ["x-www-form-urlencoded", "JSON", '{"a":"1","n":2,"o":{"k":true}}', "text/plain", "application/x-www-form-urlencoded", "a=1&n=2&o=%7B%22k%22%3Atrue%7D"],
  ])("%s %s body %j with Content-Type %j sends %j and %j", async (bodyMode, rawFormat, body, contentType, expectedType, expectedBody) => {
    const headers = contentType === undefined ? [] : [row("Content-Type", contentType)];
    const { finalised } = await run({ body, http: { bodyMode, rawFormat, headers } });
    expect(header(finalised.headers, "Content-Type")).toEqual([expectedType]);
    expect(text(finalised.bodyBytes)).toBe(expectedBody);
  });

  it("form-data: a boundary from the random source, escaped names, CR LF lines and the closing line", async () => {
    const { finalised } = await run({ body: 'a=1\nq"\\=2', http: { bodyMode: "form-data" } });
    const [type] = header(finalised.headers, "Content-Type");
    const boundary = type.replace("multipart/form-data; boundary=", "");
    expect(boundary).toMatch(/^----QuelvarFormBoundary[0-9a-f]{16}$/);
    expect(text(finalised.bodyBytes)).toBe(
      `--${boundary}\r\nContent-Disposition: form-data; name="a"\r\n\r\n1\r\n--${boundary}\r\nContent-Disposition: form-data; name="q\\"\\\\"\r\n\r\n2\r\n--${boundary}--\r\n`,
    );
  });

  it.each([
    ["data:application/octet-stream;base64,AAEC", [0, 1, 2]],
    ["AAEC", [0, 1, 2]],
    ["not base64!", [...new TextEncoder().encode("not base64!")]],
    ["abc", [97, 98, 99]],
  ])("binary body %j is sent as bytes %j", async (body, bytes) => {
    const { finalised } = await run({ body, http: { bodyMode: "binary" } });
    expect([...finalised.bodyBytes]).toEqual(bytes);
  });

  it("without body bytes a JSON Content-Type is removed, another is kept", async () => {
    const headers = [row("Content-Type", " Application/JSON "), row("content-type", "text/csv")];
    const { finalised } = await run({ method: "GET", body: "{}", http: { headers } });
    expect(finalised.headers.filter((h) => h.name.toLowerCase() === "content-type")).toEqual([{ name: "content-type", value: "text/csv" }]);
    expect(finalised.bodyBytes.length).toBe(0);
  });

  it("adds User-Agent: Quelvar only when no header is named user-agent", async () => {
    expect(header((await run({})).finalised.headers, "User-Agent")).toEqual(["Quelvar"]);
    expect(header((await run({ http: { headers: [row("user-agent", "mine")] } })).finalised.headers, "User-Agent")).toEqual(["mine"]);
  });

  it("AWS signature signs over the finished request and replaces the headers", async () => {
    const auth = { awsAccessKeyId: "AKID", awsSecretAccessKey: "{{awsSecret}}", awsRegion: "eu-west-1", awsService: "s3" };
    const { finalised } = await run({ authMode: "AWS signature", auth, body: "{}" }, { awsSecret: "s3cr3t" });
    expect(header(finalised.headers, "Authorization")[0]).toMatch(/^AWS4-HMAC-SHA256 Credential=AKID\/20260102\/eu-west-1\/s3\/aws4_request/);
    expect(header(finalised.headers, "X-Amz-Date")).toEqual(["20260102T000000Z"]);
    expect(header(finalised.headers, "User-Agent")).toEqual(["Quelvar"]);
  });

  it("AWS signature with an unresolved secret fails with the sentence that names it", async () => {
    await expect(run({ authMode: "AWS signature", auth: { awsAccessKeyId: "AKID" } })).rejects.toThrow(
      "Add {{awsSecretAccessKey}} to the environment, or replace it, before sending an AWS-signed request.",
    );
  });

  it("Digest and NTLM give their resolved credentials to the challenge senders", async () => {
    const auth = { basicUsername: "{{u}}", basicPassword: "pw" };
    expect((await run({ authMode: "Digest auth", auth }, { u: "me" })).finalised).toMatchObject({ digest: { username: "me", password: "pw" } });
    const ntlm = (await run({ authMode: "NTLM authentication", auth }, { u: "me" })).finalised;
    expect(ntlm.ntlm).toEqual({ username: "me", password: "pw" });
    expect(ntlm.digest).toBeUndefined();
  });

  it.each([
    ["HTTP", {}, ["u", "b", "h", "tok"]],
    ["GraphQL", { graphql: { operationName: "{{op}}", variablesJson: '{"v":"{{gv}}"}', schemaUrl: "{{schema}}" } }, ["u", "b", "h", "tok", "op", "gv", "schema"]],
    ["Kafka", { kafka: { brokers: "{{brokers}}", topic: "{{topic}}", username: "", password: "{{kpw}}" } }, ["u", "b", "h", "tok", "brokers", "topic", "kpw"]],
    ["NATS", { nats: { serverUrl: "{{nats}}", authToken: "{{natsToken}}", username: "", password: "" } }, ["u", "b", "h", "tok", "natsToken", "nats"]],
  ] as const)("variables of %s name every referenced template once; missing ones leave out defined and dynamic names", async (protocol, extra, names) => {
    const spec: Spec = { protocol, extra, url: "http://h.test/{{u}}", body: "{{b}}{{$guid}}{{b}}", authMode: "Bearer token", auth: { bearerToken: "{{tok}}" }, http: { headers: [row("X-H", "{{h}}")] } };
    const { finalised } = await run(spec, { u: "x" });
    expect(new Set(finalised.variables)).toEqual(new Set([...names, "$guid"]));
    expect(finalised.variables.length).toBe(names.length + 1);
    expect(new Set(finalised.missingVariables)).toEqual(new Set(names.filter((n) => n !== "u")));
  });

  it("the target is the method and URL, or (empty URL)", async () => {
    expect((await run({ method: "delete", url: "http://h.test/x" })).finalised.target).toBe("DELETE http://h.test/x");
    expect((await run({ url: " " })).finalised.target).toBe("POST (empty URL)");
  });
});

describe("validatePrepared", () => {
  it.each([
    [" ", [], true, { code: "EMPTY_URL", title: "Missing request URL", detail: "Request URL is required." }],
    ["http://h/{{a}}", ["a", "b"], true, { code: "UNRESOLVED_VARIABLES", title: "Missing environment variable", detail: "Missing variables: {{a}}, {{b}}" }],
    ["ftp://h/x", [], true, { code: "UNSUPPORTED_SCHEME", title: "Unsupported URL scheme", detail: "Unsupported URL scheme: ftp." }],
    ["http://[bad/", [], true, { code: "INVALID_URL", title: "Invalid request URL" }],
    ["/relative", [], true, { code: "INVALID_URL" }],
    ["http://h/{{a}}", ["a"], false, null],
    ["https://h/x", [], true, null],
  ])("%j with missing %j (resolve first: %s)", (url, missingVariables, resolveFirst, expected) => {
    const failure = validatePrepared({ url, missingVariables }, resolveFirst);
    if (expected === null) expect(failure).toBeNull();
    else expect(failure).toMatchObject(expected);
    if (failure?.code === "INVALID_URL") expect(failure.detail).not.toBe("");
  });
});
