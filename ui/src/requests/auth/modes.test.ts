// Modes as they count at send time and the OAuth 2 settings' "counts as" rules.
import { describe, expect, it } from "vitest";
import { authModes, defaultOAuth2Settings, readOAuth2, type OAuth2Settings } from "../model";
import { authModeOf, effectiveOAuth2, grantTypes } from "./modes";

describe("authModeOf", () => {
  it("keeps every listed mode", () => {
    for (const mode of authModes) expect(authModeOf(mode)).toBe(mode);
  });

  it.each(["Kerberos", "", "basic auth", " Basic auth", "API Key"])("counts %j as Inherit auth", (text) => {
    expect(authModeOf(text)).toBe("Inherit auth");
  });
});

describe("effectiveOAuth2", () => {
  const stored = (patch: Partial<OAuth2Settings>): OAuth2Settings => ({ ...defaultOAuth2Settings(), ...patch });

  it.each([
    [{ grantType: "implicit" }, { grantType: "client_credentials" }],
    [{ grantType: "authorization_code" }, { grantType: "authorization_code" }],
    [{ grantType: "toString" }, { grantType: "client_credentials" }],
    [{ clientAuth: "Body" }, { clientAuth: "basic" }],
    [{ clientAuth: "body" }, { clientAuth: "body" }],
    [{ clientAuth: "" }, { clientAuth: "basic" }],
    [{ callbackUrl: "" }, { callbackUrl: "http://127.0.0.1:8765/callback" }],
    [{ callbackUrl: "  " }, { callbackUrl: "http://127.0.0.1:8765/callback" }],
    [{ callbackUrl: "http://localhost:9000/cb" }, { callbackUrl: "http://localhost:9000/cb" }],
  ] as const)("%j counts as %j", (patch, expected) => {
    expect(effectiveOAuth2(stored(patch))).toMatchObject(expected);
  });

  it("reads the stored settings and leaves them as they were", () => {
    const settings = stored({ grantType: "device_code", clientAuth: "header", callbackUrl: "" });
    const copy = structuredClone(settings);
    effectiveOAuth2(settings);
    expect(settings).toEqual(copy);
  });

  it("counts absent or wrongly shaped settings as the defaults", () => {
    expect(effectiveOAuth2(undefined)).toEqual(defaultOAuth2Settings());
    expect(effectiveOAuth2(readOAuth2({ grantType: 7, usePkce: "yes", expiresAt: "soon" }))).toEqual(defaultOAuth2Settings());
  });

  it("offers the four grants with their labels", () => {
    expect(grantTypes).toEqual([
      { value: "client_credentials", label: "Client credentials" },
      { value: "authorization_code", label: "Authorization code (PKCE)" },
      { value: "password", label: "Password (resource owner)" },
      { value: "refresh_token", label: "Refresh token" },
    ]);
  });
});
