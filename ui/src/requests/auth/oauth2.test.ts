// @vitest-environment node
// The OAuth 2 token flow against the scripted OAuth 2 peer, sent with Node's HTTP client; the
// browser's part (open the authorization URL, follow it to the loopback callback) is played by a
// client that reads the peer's redirect, as the host's loopback listener would receive it.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { defaultOAuth2Settings, readRequestSettings, writeRequestSettings, type OAuth2Settings } from "../model";
import { maskSecrets } from "../../disk/format/mask";
import type { SendInput, Sender } from "../roads/types";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { expiryLabel } from "./expiry";
import { getOAuth2Token, type Authorize } from "./oauth2";

interface Entry {
  method: string;
  path: string;
  url: string;
  headers: Record<string, string>;
  body: string;
}

let peer: ScriptedPeer<Entry>;
beforeAll(async () => {
  peer = await startScriptedPeer<Entry>("oauth_peer.mjs");
});
afterAll(() => peer?.stop());
beforeEach(() => peer.reset());

const callbackUrl = "http://127.0.0.1:8765/callback";
const variables: Record<string, string> = { clientId: "cid", clientSecret: "csecret" };
const resolve = (text: string) => text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => variables[name] ?? whole);
const now = () => 1_700_000_000_000;

function settings(patch: Partial<OAuth2Settings> = {}): OAuth2Settings {
  return { ...defaultOAuth2Settings(), tokenUrl: `${peer.url}/token`, authUrl: `${peer.url}/authorize`, callbackUrl, ...patch };
}

/** The browser: the authorization URL's redirect, read as the callback's query. */
const opened: string[] = [];
const browser: Authorize = async (authorizationUrl, callback) => {
  opened.push(authorizationUrl);
  const res = await fetch(authorizationUrl, { redirect: "manual" });
  const location = res.headers.get("location") ?? "";
  expect(location.toLowerCase().startsWith(callback.toLowerCase())).toBe(true);
  return Object.fromEntries(new URL(location).searchParams);
};

const sent: SendInput[] = [];
const recording: Sender = (input, stream) => (sent.push(input), nodeSender(input, stream));
beforeEach(() => {
  sent.length = 0;
  opened.length = 0;
});

const token = (s: OAuth2Settings | undefined, ...authorize: [Authorize | undefined] | []) =>
  getOAuth2Token(s, resolve, recording, authorize.length === 0 ? browser : authorize[0], now);
const tokenCalls = async () => (await peer.log()).filter((e) => e.path === "/token");

describe("authorization code grant", () => {
  beforeEach(() => peer.script({ redirectUri: callbackUrl }));

  it("signs in through the browser with PKCE and a state, then trades the code", async () => {
    const stored = settings({ grantType: "authorization_code", clientId: "{{clientId}}", authUrl: `${peer.url}/authorize?tenant=t` });
    const copy = structuredClone(stored);
    const result = await token(stored);

    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatch(
      new RegExp(
        `^${peer.url}/authorize\\?tenant=t&response_type=code&client_id=cid&redirect_uri=http%3A%2F%2F127\\.0\\.0\\.1%3A8765%2Fcallback` +
          "&state=[A-Za-z0-9_-]{43}&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=S256$",
      ),
    );
    const [call] = await tokenCalls();
    expect(call.body).toMatch(/^grant_type=authorization_code&code=C&redirect_uri=http%3A%2F%2F127\.0\.0\.1%3A8765%2Fcallback&code_verifier=[A-Za-z0-9_-]{43}$/);
    expect(call.headers.authorization).toBe(`Basic ${btoa("cid:csecret")}`);
    expect(call.headers.accept).toBe("application/json");
    expect(sent.map(({ method, timeoutMs, disableRedirects, skipTlsVerification }) => ({ method, timeoutMs, disableRedirects, skipTlsVerification }))).toEqual([
      { method: "POST", timeoutMs: 30000, disableRedirects: true, skipTlsVerification: false },
    ]);

    expect(result).toEqual({
      bearerToken: "at-1",
      oauth2: { ...copy, refreshToken: "rt-1", expiresAt: now() + 3_600_000 },
      tokenType: "Bearer",
      message: "New access token saved to this request.",
    });
    expect(stored).toEqual(copy);
    expect(expiryLabel(result.oauth2.expiresAt, now())).toBe("Expires in 60 min");
  });

  it("without PKCE sends neither challenge nor verifier", async () => {
    await peer.script({ pkce: false });
    await token(settings({ grantType: "authorization_code", usePkce: false }));
    expect(opened[0]).not.toContain("code_challenge");
    expect((await tokenCalls())[0].body).not.toContain("code_verifier");
  });

  it.each([
    [{ callback: "wrong-state" }, "The callback state does not match this sign-in."],
    [{ callback: "error" }, "The provider refused: access_denied: no"],
    [{ callback: "error", errorDescription: "" }, "The provider refused: access_denied"],
    [{ callback: "no-code" }, "The callback has no authorization code."],
  ])("a callback of %j fails with %j and asks the token endpoint nothing", async (script, text) => {
    await peer.script(script);
    const stored = settings({ grantType: "authorization_code" });
    await expect(token(stored)).rejects.toThrow(text);
    expect(await tokenCalls()).toEqual([]);
    expect(stored.refreshToken).toBe("");
  });

  it.each<[Partial<OAuth2Settings>, string]>([
    [{ authUrl: " " }, "Enter the auth URL."],
    [{ authUrl: "not a url" }, "The auth URL is not a valid URL: not a url"],
    [{ authUrl: "ftp://idp/authorize" }, "The auth URL must start with https:// or http://"],
    [{ clientId: "  " }, "Enter the client ID."],
    [{ callbackUrl: "http://example.com:8765/callback" }, "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback."],
    [{ callbackUrl: "https://127.0.0.1:8765/callback" }, "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback."],
    [{ callbackUrl: "http://localhost/callback" }, "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback."],
    [{ tokenUrl: "" }, "Enter the token URL."],
    [{ tokenUrl: "::" }, "The token URL is not a valid URL: ::"],
    [{ tokenUrl: "file:///token" }, "The token URL must start with https:// or http://"],
  ])("%j fails with %j before the browser opens", async (patch, text) => {
    await expect(token(settings({ grantType: "authorization_code", ...patch }))).rejects.toThrow(text);
    expect(opened).toEqual([]);
    expect(sent).toEqual([]);
  });

  it.each(["http://localhost:9000/cb", "http://[::1]:9000/cb", "http://LOCALHOST:1"])("accepts the loopback callback %j", async (callback) => {
    await peer.script({ redirectUri: callback });
    await expect(token(settings({ grantType: "authorization_code", callbackUrl: callback }))).resolves.toMatchObject({ bearerToken: "at-1" });
  });

  it("needs the authorize operation, which only the desktop host has", async () => {
    await expect(token(settings({ grantType: "authorization_code" }), undefined)).rejects.toThrow(
      "The authorization code grant needs the desktop app or an IDE plugin (it listens on a loopback port).",
    );
    expect(sent).toEqual([]);
  });

  it("passes the authorize operation's own rejection unchanged", async () => {
    const timedOut: Authorize = async () => {
      throw "No sign-in arrived within 5 minutes.";
    };
    await expect(token(settings({ grantType: "authorization_code" }), timedOut)).rejects.toBe("No sign-in arrived within 5 minutes.");
  });
});

describe("the other grants", () => {
  it("client credentials in the body, empty secret, scopes by blanks and commas", async () => {
    await peer.script({ clientAuth: "body", clientSecret: "" });
    await token(settings({ clientAuth: "body", clientSecret: "", clientId: "cid", scope: "a, b", audience: "" }));
    const [call] = await tokenCalls();
    expect(call.body).toBe("grant_type=client_credentials&scope=a+b&client_id=cid");
    expect(call.headers.accept).toBe("application/json");
    expect(call.headers["content-type"]).toBe("application/x-www-form-urlencoded");
    expect(call.headers.authorization).toBeUndefined();
  });

  it("client credentials with Basic over the form-encoded id and secret, audience and a secret in the body never", async () => {
    await peer.script({ clientId: "a b", clientSecret: "x:y!*" });
    await token(settings({ clientId: "a b", clientSecret: "x:y!*", scope: " read,,write  admin", audience: "api://x (1)" }));
    const [call] = await tokenCalls();
    expect(call.headers.authorization).toBe(`Basic ${btoa("a+b:x%3Ay%21%2A")}`);
    expect(call.body).toBe("grant_type=client_credentials&scope=read+write+admin&audience=api%3A%2F%2Fx+%281%29");
  });

  it("password grant: the user name trimmed, the password as written; no scope", async () => {
    await peer.script({ username: "ann", password: " pw " });
    await token(settings({ grantType: "password", username: " ann ", password: " pw ", scope: "s" }));
    expect((await tokenCalls())[0].body).toBe("grant_type=password&username=ann&password=+pw+");
  });

  it("refresh token grant sends the stored refresh token and keeps it when none comes back", async () => {
    await peer.script({ refreshToken: "rt-0", newRefreshToken: "" });
    const result = await token(settings({ grantType: "refresh_token", refreshToken: "rt-0" }));
    expect((await tokenCalls())[0].body).toBe("grant_type=refresh_token&refresh_token=rt-0");
    expect(result.oauth2.refreshToken).toBe("rt-0");
  });

  it.each<[Partial<OAuth2Settings>, string]>([
    [{ grantType: "password", username: " " }, "Enter the username for the password grant."],
    [{ grantType: "refresh_token" }, "There is no refresh token yet. Get a token with another grant first."],
    [{ clientId: "{{clientId}}", tokenUrl: "{{tokenUrl}}" }, "Add {{tokenUrl}} to the environment, or replace it, before getting a token."],
    [{ clientId: "{{ other }}" }, "Add {{other}} to the environment, or replace it, before getting a token."],
    [{ clientSecret: "{{secret2}}", scope: "{{scopes}}" }, "Add {{secret2}} to the environment, or replace it, before getting a token."],
    [{ grantType: "password", username: "u", password: "{{pw}}" }, "Add {{pw}} to the environment, or replace it, before getting a token."],
    [{ grantType: "authorization_code", callbackUrl: "http://127.0.0.1:{{port}}/cb" }, "Add {{port}} to the environment, or replace it, before getting a token."],
    [{ grantType: "client_credentials", username: "{{ignored}}", clientId: "   " }, "Enter the client ID."],
  ])("%j fails with %j and sends nothing", async (patch, text) => {
    await expect(token(settings(patch))).rejects.toThrow(text);
    expect(sent).toEqual([]);
    expect(opened).toEqual([]);
  });

  it("an unknown grant type counts as client credentials", async () => {
    await token(settings({ grantType: "device_code" }));
    expect((await tokenCalls())[0].body).toBe("grant_type=client_credentials");
  });
});

describe("the token endpoint's answer", () => {
  const answering = (status: number, contentType: string, body: string) => peer.script({ tokenAnswer: { status, contentType, body } });

  it.each([
    [200, "application/x-www-form-urlencoded", "access_token=a%2Bb&token_type=mac&expires_in=60&refresh_token=r2", { bearerToken: "a+b", tokenType: "mac", expiresAt: now() + 60_000, refreshToken: "r2" }],
    [201, "application/json", '{"access_token":"j","expires_in":"90"}', { bearerToken: "j", tokenType: "Bearer", expiresAt: now() + 90_000, refreshToken: "" }],
    [200, "application/json", '{"access_token":"j","expires_in":0}', { bearerToken: "j", expiresAt: 0 }],
    [200, "application/json", '{"access_token":"j","expires_in":"soon"}', { bearerToken: "j", expiresAt: 0 }],
  ])("%d %s %j is taken", async (status, type, body, expected) => {
    await answering(status, type, body);
    const result = await token(settings());
    const { bearerToken, tokenType, oauth2 } = result;
    expect({ bearerToken, tokenType, expiresAt: oauth2.expiresAt, refreshToken: oauth2.refreshToken }).toMatchObject(expected);
  });

  it.each([
    [200, "application/x-www-form-urlencoded", "error=invalid_client&error_description=bad", "Token request failed (200): invalid_client: bad"],
    [400, "application/json", '{"error":"invalid_scope"}', "Token request failed (400): invalid_scope"],
    [502, "text/html", `  <html>${"x".repeat(400)}</html>  `, `Token request failed (502): <html>${"x".repeat(294)}`],
    [500, "text/plain", " \n ", "Token request failed (500): empty response"],
    [200, "application/json", '{"token_type":"Bearer"}', "The token response has no access_token."],
    [200, "text/plain", "hello", "The token response has no access_token."],
    [200, "application/json", '{"access_token":""}', "The token response has no access_token."],
  ])("%d %s %j fails with %j and changes nothing", async (status, type, body, text) => {
    await answering(status, type, body);
    const stored = settings({ refreshToken: "old", expiresAt: 5 });
    const copy = structuredClone(stored);
    await expect(token(stored)).rejects.toThrow(text);
    expect(stored).toEqual(copy);
  });

  it("a new token saved into the request is masked when the collection is written to files", async () => {
    const result = await token(settings());
    const saved = readRequestSettings("");
    saved.http.auth = { ...saved.http.auth, bearerToken: result.bearerToken, oauth2: result.oauth2 };
    const warnings: Parameters<typeof maskSecrets>[2] = [];
    const masked = maskSecrets(JSON.parse(writeRequestSettings(saved)), { entity: "request", id: "r", name: "Get", scope: "get-token" }, warnings);
    const auth = (masked.http as { auth: { bearerToken: string; oauth2: { refreshToken: string } } }).auth;
    expect(auth.bearerToken).toBe("{{get_token_bearerToken}}");
    expect(auth.oauth2.refreshToken).toBe("{{get_token_refreshToken}}");
    expect(warnings.map((w) => w.kind === "secret-redacted" && w.field)).toEqual(
      expect.arrayContaining(["http.auth.bearerToken", "http.auth.oauth2.refreshToken"]),
    );
  });

  it("settings that are absent count as the defaults and come back filled in", async () => {
    variables.tokenUrl = `${peer.url}/token`;
    try {
      const result = await getOAuth2Token(
        { ...defaultOAuth2Settings(), tokenUrl: "{{tokenUrl}}" },
        resolve,
        recording,
        undefined,
        now,
      );
      expect(result.oauth2.tokenUrl).toBe("{{tokenUrl}}");
      expect(result.oauth2.clientId).toBe("{{clientId}}");
      await expect(getOAuth2Token(undefined, resolve, recording, undefined, now)).rejects.toThrow("Enter the token URL.");
    } finally {
      delete variables.tokenUrl;
    }
  });
});
