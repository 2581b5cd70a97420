// The snippet's source through the real preparation and finalisation: HTTP only, a URL needed,
// references kept or resolved, inherited authorization, finalised headers and body modes.
import { describe, expect, it } from "vitest";
import { defaultAuthFields, readRequestSettings, scopeChain, type ProtocolLabel } from "../../requests/model";
import type { RandomSource } from "../../run/templates";
import { generateSnippet } from "./generators";
import { defaultOptions } from "./languages";
import { snippetRequest } from "./snippetRequest";
import { snippetSource, type SourceInput } from "./source";
import { codeTexts } from "./strings";

const fixed: RandomSource = (bytes) => bytes.fill(0xab);

interface Spec {
  protocol?: ProtocolLabel;
  method?: string;
  url?: string;
  body?: string;
  http?: Record<string, unknown>;
  scope?: Record<string, unknown>;
  variables?: Record<string, string>;
  resolve?: boolean;
}

function input(spec: Spec): SourceInput {
  const settings = readRequestSettings(
    JSON.stringify({ http: { headers: [], authMode: "Inherit auth", auth: defaultAuthFields("{{token}}"), ...spec.http } }),
  );
  return {
    draft: { protocol: spec.protocol ?? "HTTP", method: spec.method ?? "GET", url: spec.url ?? "http://127.0.0.1:9/u", body: spec.body ?? "" },
    settings,
    chain: scopeChain({ id: "c", name: "C", settingsJson: JSON.stringify(spec.scope ?? {}) }, "", []),
    variables: spec.variables ?? {},
    resolve: spec.resolve ?? false,
    random: fixed,
  };
}

async function source(spec: Spec) {
  const result = await snippetSource(input(spec));
  if (!result.ok) throw new Error(result.message);
  return result.source;
}

const header = (s: { headers: readonly { name: string; value: string }[] }, name: string) =>
  s.headers.filter((h) => h.name.toLowerCase() === name.toLowerCase()).map((h) => h.value);

const bearerScope = { auth: { mode: "Bearer token", bearerToken: "{{token}}" } };

describe("snippetSource", () => {
  it.each([
    [{ protocol: "gRPC" as const }, codeTexts.httpOnly],
    [{ protocol: "WebSocket" as const }, codeTexts.httpOnly],
    [{ url: "   " }, codeTexts.enterUrl],
  ])("%j says %s", async (spec, message) => {
    expect(await snippetSource(input(spec))).toEqual({ ok: false, message });
  });

  it("keeps every reference as written with Resolve off, the inherited token included", async () => {
    const s = await source({ url: "http://127.0.0.1:9/u?id={{$guid}}&h={{host}}", scope: bearerScope, variables: { token: "t1", host: "x" } });
    expect(s.url).toBe("http://127.0.0.1:9/u?id={{$guid}}&h={{host}}");
    expect(header(s, "Authorization")).toEqual(["Bearer {{token}}"]);
    expect(header(s, "User-Agent")).toEqual(["Quelvar"]);
    const curl = generateSnippet("curl", snippetRequest(s, defaultOptions("curl")));
    expect(curl).toContain("--header 'Authorization: Bearer {{token}}'");
    expect(curl).toContain("{{$guid}}");
  });

  it("resolves everything with Resolve on, a fresh value for each dynamic variable", async () => {
    const s = await source({ url: "http://127.0.0.1:9/u?id={{$guid}}", scope: bearerScope, variables: { token: "t1" }, resolve: true });
    expect(header(s, "Authorization")).toEqual(["Bearer t1"]);
    expect(s.url).toMatch(/^http:\/\/127\.0\.0\.1:9\/u\?id=[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("keeps dynamic variables in headers and the body unresolved with Resolve off", async () => {
    const s = await source({
      method: "POST",
      body: '{"id": "{{$randomInt}}", "n": {{n}} }',
      http: { bodyMode: "raw", rawFormat: "JSON", headers: [{ id: "1", key: "X-Id", value: "{{$timestamp}}", description: "", enabled: true }] },
    });
    expect(header(s, "X-Id")).toEqual(["{{$timestamp}}"]);
    expect(s.body).toBe('{"id": "{{$randomInt}}", "n": {{n}} }');
    expect(header(s, "Content-Type")).toEqual(["application/json"]);
  });

  it("builds the body from its mode: urlencoded pairs, multipart with the injected boundary, binary as a note", async () => {
    const form = await source({ method: "POST", body: "a=1 2\nb=x", http: { bodyMode: "x-www-form-urlencoded" } });
    expect(form.body).toBe("a=1%202&b=x");
    expect(header(form, "Content-Type")).toEqual(["application/x-www-form-urlencoded"]);

    const multipart = await source({ method: "POST", body: "a=1", http: { bodyMode: "form-data" } });
    const boundary = "----QuelvarFormBoundaryabababababababab";
    expect(header(multipart, "Content-Type")).toEqual([`multipart/form-data; boundary=${boundary}`]);
    expect(multipart.body).toBe(`--${boundary}\r\nContent-Disposition: form-data; name="a"\r\n\r\n1\r\n--${boundary}--\r\n`);

    const binary = await source({ method: "POST", body: "aGVsbG8=", http: { bodyMode: "binary" } });
    expect(binary.body).toBe(codeTexts.binaryBody);
  });

  it("leaves the body out of a GET", async () => {
    const s = await source({ method: "GET", body: "SECRETBODY", http: { bodyMode: "raw" } });
    expect(s.body).toBe("");
  });

  it("reports a signature that cannot be made instead of failing", async () => {
    const result = await snippetSource(input({ http: { authMode: "AWS signature" } }));
    expect(result.ok).toBe(false);
    expect(result.ok ? "" : result.message).not.toBe("");
  });
});
