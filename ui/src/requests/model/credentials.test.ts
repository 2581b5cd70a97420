import { describe, expect, it } from "vitest";
import { credentialPathKeys, isNoSecret, requestCredentialFields, scopeCredentialFields } from "./credentials";

describe("credential fields", () => {
  it("lists the request paths and the scope paths", () => {
    expect(requestCredentialFields).toEqual([
      "http.auth.apiKeyValue",
      "http.auth.awsSecretAccessKey",
      "http.auth.awsSessionToken",
      "http.auth.basicPassword",
      "http.auth.bearerToken",
      "http.auth.oauth2.clientSecret",
      "http.auth.oauth2.password",
      "http.auth.oauth2.refreshToken",
      "kafka.password",
      "mqtt.password",
      "nats.authToken",
      "nats.password",
      "rabbitmq.password",
    ]);
    // The scope list is the request's eight auth paths without "http".
    expect(scopeCredentialFields).toEqual(
      requestCredentialFields.filter((path) => path.startsWith("http.")).map((path) => path.slice(5)),
    );
    expect(credentialPathKeys("auth.oauth2.password")).toEqual(["auth", "oauth2", "password"]);
  });

  it.each([
    ["", true],
    ["   ", true],
    ["{{token}}", true],
    ["{{ my.token-$1 }}", true],
    ["Bearer {{token}}", true],
    ["s3cr3t", false],
    ["{{}}", false],
    ["{{two words}}", false],
    ["{token}", false],
    ["{{tok", false],
  ])("isNoSecret(%j) is %s", (value, expected) => {
    expect(isNoSecret(value)).toBe(expected);
  });
});
