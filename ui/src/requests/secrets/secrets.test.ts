// The secret test: each credential form with a value just outside it, every credential word and
// harmless ending, containment in any case, templates; and the variable names of fields.
import { describe, expect, it } from "vitest";
import { isSecret, isSecretName, isTemplate, isTemplateHeaderValue, secretShape, variableName } from "./secrets";

const a36 = "a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8";
const hex24 = "0123456789abcdef01234567";
const hex34 = "0123456789abcdef0123456789abcdef01";

describe("credential forms", () => {
  it.each([
    ["a JSON web token", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc_-DEF", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0"],
    ["a JSON web token", "eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0.", "eyJhbGci+OiJub25lIn0.eyJzdWIiOiIxIn0."],
    ["an AWS access key", "AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPL"],
    ["an AWS access key", "ASIAIOSFODNN7EXAMPLE", "AKIAiosfodnn7example"],
    ["a GitHub token", `ghp_${a36}`, `ghp_${a36.slice(1)}`],
    ["a GitHub token", `ghs_${a36}`, `ghx_${a36}`],
    ["a GitHub token", `github_pat_${"A1_".repeat(8)}`, `github_pat_${"A1_".repeat(7)}`],
    ["a GitLab token", "glpat-abcdefghij_klmnop-qrs", "glpat-abcdefghij_klmno"],
    ["a Slack token", "xoxb-1234567890-abc", "xoxz-1234567890-abc"],
    ["a Slack token", "xapp-1-A0123456", "xapp-1-A012"],
    ["a Stripe key", "sk_live_0123456789abcdef", "sk_live_0123456789abcde"],
    ["a Stripe key", "rk_test_0123456789abcdefXYZ", "pk_live_0123456789abcdef"],
    ["a Google API key", `AIza${"b".repeat(35)}`, `AIza${"b".repeat(34)}`],
    ["an API secret key", "sk-proj_0123456789abcdefgh", "sk-0123456789abcdefgh"],
    ["a Postman API key", `PMAK-${hex24}-${hex34}`, `PMAK-${hex24}-${hex34.slice(1)}`],
    ["a private key", "-----BEGIN RSA PRIVATE KEY-----\nMIIE...", "-----BEGIN PUBLIC KEY-----\nMIIB..."],
    ["a private key", "-----BEGIN PRIVATE KEY-----", "-----BEGIN CERTIFICATE-----"],
    ["a private key", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl", "----BEGIN PRIVATE KEY-----"],
    ["an Authorization value", "Bearer abcdefgh12345", "Bearer abcdefg"],
    ["an Authorization value", "basic dXNlcjpwYXNz", "Basicabcdefghij"],
    ["an Authorization value", "TOKEN \t 12345678", "Token 1234 5678"],
  ])("%s: %j is one, %j is not", (label, positive, nearMiss) => {
    expect(secretShape(positive)).toBe(label);
    expect(secretShape(`  ${positive}\n`)).toBe(label);
    expect(secretShape(nearMiss)).toBeNull();
    // A credential is a secret under any name; the near miss only by its name.
    expect(isSecret("note", positive)).toBe(true);
    expect(isSecret("note", nearMiss)).toBe(false);
  });
});

describe("names", () => {
  it.each([
    "pass", "password", "passwd", "passphrase", "pwd", "secret", "token", "api key", "apikey", "api-key", "api_key", "api.key",
    "access key", "access_key", "accessKey", "private key", "privateKey", "private-key", "credential", "credentials", "auth",
    "authorization", "bearer", "session", "cookie", "signature", "client secret", "client_secret", "clientSecret", "refresh",
    "X-API-KEY", "userPassword", "author", "SESSION", "  token  ",
  ])("%j holds a credential word", (name) => {
    expect(isSecretName(name)).toBe(true);
    expect(isSecret(name, "x")).toBe(true);
  });

  it.each([
    "url", "uri", "endpoint", "host", "domain", "path", "name", "user", "username", "login", "email", "id", "type", "mode", "header",
    "location", "expiry", "expires", "expiration", "ttl", "scope", "realm", "audience", "issuer", "enabled", "placement", "prefix",
    "method", "version",
  ])("a harmless ending after the word: %s", (ending) => {
    expect(isSecretName(`token_${ending}`)).toBe(false);
    expect(isSecretName(`auth${ending.toUpperCase()}`)).toBe(false);
  });

  it.each(["user", "count", "apix", "keyring", "to ken", "pas"])("%j holds no credential word", (name) => {
    expect(isSecret(name, "hunter2")).toBe(false);
  });
});

describe("values that are never secret", () => {
  it.each(["", "   ", "{{password}}", "  {{ my password }}  ", "{{a.b-c}}"])("%j", (value) => {
    expect(isSecret("password", value)).toBe(false);
  });

  it.each([
    ["{{x}}", true],
    [" {{ x y }} ", true],
    ["{{}}", false],
    ["{{a}}{{b}}", false],
    ["x {{a}}", false],
    ["{{a}", false],
  ])("isTemplate(%j) is %s", (value, expected) => {
    expect(isTemplate(value)).toBe(expected);
  });

  it.each([
    ["Bearer {{token}}", true],
    ["bearer   {{ token }}", true],
    ["Basic {{basicAuth}}", true],
    ["TOKEN {{t}}", true],
    ["{{auth}}", true],
    ["Digest {{d}}", false],
    ["Bearer x{{token}}", false],
    ["Bearer{{token}}", false],
  ])("isTemplateHeaderValue(%j) is %s", (value, expected) => {
    expect(isTemplateHeaderValue(value)).toBe(expected);
  });
});

describe("variable names", () => {
  it.each([
    ["1st-token", "v1stToken"],
    ["X-API-Key", "xAPIKey"],
    ["---", "secret"],
    ["", "secret"],
    ["password", "password"],
    ["client_secret", "clientSecret"],
    ["user.password", "userPassword"],
    ["Authorization", "authorization"],
    ["api key", "apiKey"],
    ["jwt-ключ", "jwt"],
    ["_x", "x"],
  ])("%j gives %j", (name, variable) => {
    expect(variableName(name)).toBe(variable);
  });
});
