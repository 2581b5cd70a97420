// What each mode adds to a prepared request over HTTP and as gRPC metadata, the AWS failures that
// stop a send, the authorized send input, and the secrets a run masks.
import { describe, expect, it } from "vitest";
import { defaultAuthFields, type AuthFields } from "../model";
import { applyAuthorization, authorizedInput, grpcAuthorizationMetadata, secretsOf } from "./apply";
import type { AuthMode } from "./modes";

const variables: Record<string, string> = { token: " t0k ", user: "u", pass: "p", key: "k-1", keyName: "X-Key", empty: "" };
const resolve = (text: string) => text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => variables[name] ?? whole);
const fields = (patch: Partial<AuthFields>): AuthFields => ({ ...defaultAuthFields("{{token}}"), ...patch });
const request = { method: "GET", url: "http://127.0.0.1:9/x?a=1", headers: [{ name: "Accept", value: "*/*" }], body: new Uint8Array() };
const apply = (mode: AuthMode, patch: Partial<AuthFields> = {}) =>
  applyAuthorization({ mode, fields: fields(patch) }, request, { resolve });

describe("applyAuthorization over HTTP", () => {
  it.each<[AuthMode, Partial<AuthFields>, object]>([
    ["Bearer token", {}, { headers: [{ name: "Authorization", value: "Bearer t0k" }] }],
    ["JWT Bearer", { bearerToken: "j" }, { headers: [{ name: "Authorization", value: "Bearer j" }] }],
    ["OAuth 2.0", { bearerToken: "o" }, { headers: [{ name: "Authorization", value: "Bearer o" }] }],
    ["Bearer token", { bearerToken: "{{empty}} " }, { headers: [] }],
    ["Basic auth", { basicUsername: "{{user}}", basicPassword: "{{pass}}" }, { headers: [{ name: "Authorization", value: "Basic dTpw" }] }],
    ["Basic auth", { basicUsername: " ", basicPassword: "" }, { headers: [] }],
    ["Basic auth", { basicUsername: "", basicPassword: "p" }, { headers: [{ name: "Authorization", value: "Basic OnA=" }] }],
    ["API key", { apiKeyName: " {{keyName}} ", apiKeyValue: "{{key}}" }, { headers: [{ name: "X-Key", value: "k-1" }] }],
    [
      "API key",
      { apiKeyName: "api_key", apiKeyValue: "{{key}}", apiKeyPlacement: "query" },
      { headers: [], queryParameter: { key: "api_key", value: "k-1", description: "Authorization API key" } },
    ],
    ["API key", { apiKeyName: "X-Key", apiKeyPlacement: "Query" }, { headers: [{ name: "X-Key", value: "{{apiKey}}" }] }],
    ["API key", { apiKeyName: " " }, { headers: [] }],
    ["Digest auth", { basicUsername: "{{user}}", basicPassword: "{{pass}}" }, { headers: [], digest: { username: "u", password: "p" } }],
    ["Digest auth", { basicUsername: "", basicPassword: "" }, { headers: [] }],
    ["NTLM authentication", { basicUsername: "user", basicPassword: "pass" }, { headers: [], ntlm: { username: "user", password: "pass" } }],
    ["No auth", {}, { headers: [] }],
    ["Inherit auth", {}, { headers: [] }],
  ])("%s with %j adds %j", async (mode, patch, expected) => {
    expect(await apply(mode, patch)).toEqual(expected);
  });

  it.each<AuthMode>(["OAuth 1.0", "Hawk authentication", "Akamai EdgeGrid", "ASAP (Atlassian)", "mTLS certificate"])(
    "%s is kept for inheritance and adds nothing",
    async (mode) => {
      expect(await apply(mode, { basicUsername: "k", basicPassword: "s", mtlsCertificateRef: "cert://w/c" })).toEqual({ headers: [] });
    },
  );

  it("puts the API key in the query after the request's own parameters, before the fragment", async () => {
    const applied = await apply("API key", { apiKeyName: "api key", apiKeyValue: "a&b", apiKeyPlacement: "query" });
    const input = { ...request, url: "http://h/p?a=1#top", timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };
    expect(authorizedInput(input, applied).url).toBe("http://h/p?a=1&api%20key=a%26b#top");
    expect(authorizedInput({ ...input, url: "http://h/p" }, applied).url).toBe("http://h/p?api%20key=a%26b");
  });

  it("appends the headers after the request's own", async () => {
    const input = { ...request, timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };
    expect(authorizedInput(input, await apply("Bearer token")).headers).toEqual([
      { name: "Accept", value: "*/*" },
      { name: "Authorization", value: "Bearer t0k" },
    ]);
  });
});

describe("AWS signature", () => {
  const aws = (patch: Partial<AuthFields>) =>
    apply("AWS signature", { awsAccessKeyId: "AK", awsSecretAccessKey: "SK", awsRegion: "eu-west-1", awsService: "execute-api", ...patch });

  it.each<[Partial<AuthFields>, string]>([
    [{ awsAccessKeyId: " " }, "Enter the AWS access key ID, or choose another authorization mode."],
    [{ awsSecretAccessKey: "{{empty}}", awsRegion: "" }, "Enter the AWS secret access key, or choose another authorization mode."],
    [{ awsRegion: "" }, "Enter the AWS region, or choose another authorization mode."],
    [{ awsService: "\t" }, "Enter the AWS service, or choose another authorization mode."],
    [{ awsService: "", awsAccessKeyId: "{{nope}}" }, "Enter the AWS service, or choose another authorization mode."],
    [{ awsSecretAccessKey: "{{awsSecretAccessKey}}" }, "Add {{awsSecretAccessKey}} to the environment, or replace it, before sending an AWS-signed request."],
    [{ awsRegion: "{{ region }}", awsSecretAccessKey: "{{s}}" }, "Add {{s}} to the environment, or replace it, before sending an AWS-signed request."],
    [{ awsSessionToken: "pre-{{sts}}" }, "Add {{sts}} to the environment, or replace it, before sending an AWS-signed request."],
  ])("%j fails with %j", async (patch, text) => {
    await expect(aws(patch)).rejects.toThrow(text);
  });

  it("a request that cannot be signed fails with the signing text", async () => {
    const bad = applyAuthorization(
      { mode: "AWS signature", fields: fields({ awsAccessKeyId: "AK", awsSecretAccessKey: "SK" }) },
      { ...request, url: "not a url" },
      { resolve },
    );
    await expect(bad).rejects.toThrow(/^The request could not be signed with AWS Signature Version 4: .+/);
  });

  it("signs in place: same-name headers go, date, token and Authorization come last in that order", async () => {
    const signed = await applyAuthorization(
      { mode: "AWS signature", fields: fields({ awsAccessKeyId: "AK", awsSecretAccessKey: "SK", awsSessionToken: " tok " }) },
      { ...request, headers: [{ name: "x-amz-date", value: "mine" }, { name: "Accept", value: "*/*" }, { name: "authorization", value: "old" }] },
      { resolve, now: () => Date.UTC(2020, 0, 2, 3, 4, 5) },
    );
    expect(signed.signedHeaders?.map((h) => h.name)).toEqual(["Accept", "X-Amz-Date", "X-Amz-Security-Token", "Authorization"]);
    expect(signed.signedHeaders?.[1].value).toBe("20200102T030405Z");
    expect(signed.signedHeaders?.[2].value).toBe("tok");
    expect(signed.signedHeaders?.[3].value).toMatch(
      /^AWS4-HMAC-SHA256 Credential=AK\/20200102\/us-east-1\/execute-api\/aws4_request, SignedHeaders=host;x-amz-date;x-amz-security-token, Signature=[0-9a-f]{64}$/,
    );
  });

  it("adds nothing to a gRPC call", async () => {
    const applied = await applyAuthorization({ mode: "AWS signature", fields: fields({}) }, request, { resolve, protocol: "gRPC" });
    expect(applied).toEqual({ headers: [] });
  });
});

describe("grpcAuthorizationMetadata", () => {
  it.each<[AuthMode, Partial<AuthFields>, object[]]>([
    ["Bearer token", {}, [{ name: "Authorization", value: "Bearer t0k" }]],
    ["Basic auth", { basicUsername: "a", basicPassword: "b" }, [{ name: "Authorization", value: "Basic YTpi" }]],
    ["API key", { apiKeyName: "X-Api-Key", apiKeyValue: "{{key}}", apiKeyPlacement: "query" }, [{ name: "X-Api-Key", value: "k-1" }]],
    ["Digest auth", { basicUsername: "a", basicPassword: "b" }, []],
    ["NTLM authentication", { basicUsername: "a", basicPassword: "b" }, []],
    ["AWS signature", { awsAccessKeyId: "AK", awsSecretAccessKey: "SK" }, []],
    ["Kerberos" as AuthMode, {}, []],
  ])("%s with %j gives %j", (mode, patch, metadata) => {
    expect(grpcAuthorizationMetadata({ mode, fields: fields(patch) }, resolve)).toEqual(metadata);
  });
});

describe("secretsOf", () => {
  it("collects the five secret fields once each, resolved, when set and fully resolved", () => {
    const auth = {
      mode: "Basic auth" as const,
      fields: fields({
        apiKeyValue: "{{key}}",
        bearerToken: "{{missing}}",
        basicPassword: "{{pass}}",
        basicUsername: "not-a-secret",
        awsSecretAccessKey: "k-1",
        awsSessionToken: "  ",
      }),
    };
    expect(secretsOf(auth, resolve)).toEqual(["k-1", "p"]);
  });

  it("ignores the mode and trims: the token as the header sends it is masked", () => {
    expect(secretsOf({ mode: "No auth", fields: fields({ bearerToken: "{{token}}" }) }, resolve)).toEqual(["t0k"]);
  });
});
