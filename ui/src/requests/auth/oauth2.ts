// "Get new access token": the OAuth 2 token flow of a request. The authorization-code grant signs
// in through the system browser (the authorize operation, only inside the desktop host) with PKCE
// and a state; every grant ends in one form POST to the token endpoint. Failures are thrown as one
// sentence and leave the stored settings as they were.
import { defaultOAuth2Settings, type OAuth2Settings } from "../model";
import { isObject } from "../model/json-values";
import type { SendInput, SendResult, Sender } from "../roads/types";
import { codeChallenge, makeVerifier, systemRandom, type Random } from "../../server/auth/pkce";
import type { Resolve } from "./apply";
import { unresolvedReference } from "./apply";
import { appendQuery, formBody, formEncode, formFields } from "./form";
import { basicAuthorization } from "./headers";
import { effectiveOAuth2, type EffectiveOAuth2 } from "./modes";
import { oauthText, tokenUnresolvedText } from "./strings";

/** Opens the browser at the authorization URL and gives the callback's query parameters. */
export type Authorize = (authorizationUrl: string, callbackUrl: string) => Promise<Record<string, string>>;

export interface TokenResult {
  bearerToken: string;
  oauth2: OAuth2Settings;
  tokenType: string;
  message: string;
}

const tokenTimeoutMs = 30_000;
const blank = (text: string) => text.trim() === "";

/** The settings as they count, with every text field resolved. */
function resolvedSettings(settings: OAuth2Settings | undefined, resolve: Resolve): EffectiveOAuth2 {
  const e = effectiveOAuth2(settings);
  return {
    ...e,
    tokenUrl: resolve(e.tokenUrl),
    clientId: resolve(e.clientId),
    clientSecret: resolve(e.clientSecret),
    scope: resolve(e.scope),
    audience: resolve(e.audience),
    username: resolve(e.username),
    password: resolve(e.password),
    authUrl: resolve(e.authUrl),
    callbackUrl: resolve(e.callbackUrl),
    refreshToken: resolve(e.refreshToken),
  };
}

function checkResolved(s: EffectiveOAuth2) {
  const fields = [s.tokenUrl, s.clientId, s.clientSecret, s.scope, s.audience];
  if (s.grantType === "password") fields.push(s.username, s.password);
  if (s.grantType === "authorization_code") fields.push(s.authUrl, s.callbackUrl);
  for (const field of fields) {
    const reference = unresolvedReference(field);
    if (reference !== undefined) throw new Error(tokenUnresolvedText(reference));
  }
}

/** Scopes written with blanks or commas between them, as the one-blank list OAuth 2 sends. */
export function scopeList(scope: string): string {
  return scope
    .split(/[\s,]+/)
    .filter((part) => part !== "")
    .join(" ");
}

function checkedUrl(text: string, texts: { empty: string; invalid: (url: string) => string; scheme: string }): string {
  const url = text.trim();
  if (url === "") throw new Error(texts.empty);
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    throw new Error(texts.invalid(url));
  }
  if (parsed.protocol !== "https:" && parsed.protocol !== "http:") throw new Error(texts.scheme);
  return url;
}

/** The token endpoint's local checks: its URL, then the client id. */
function checkTokenEndpoint(s: EffectiveOAuth2): string {
  const url = checkedUrl(s.tokenUrl, { empty: oauthText.tokenUrlEmpty, invalid: oauthText.tokenUrlInvalid, scheme: oauthText.tokenUrlScheme });
  if (blank(s.clientId)) throw new Error(oauthText.clientIdBlank);
  return url;
}

const loopbackCallback = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\]):\d+([/?#]|$)/i;

interface BrowserGrant {
  code: string;
  verifier?: string;
}

async function signInThroughBrowser(s: EffectiveOAuth2, authorize: Authorize | undefined, random: Random): Promise<BrowserGrant> {
  if (!authorize) throw new Error(oauthText.needsDesktop);
  const authUrl = checkedUrl(s.authUrl, { empty: oauthText.authUrlEmpty, invalid: oauthText.authUrlInvalid, scheme: oauthText.authUrlScheme });
  if (blank(s.clientId)) throw new Error(oauthText.clientIdBlank);
  const callbackUrl = s.callbackUrl.trim();
  if (!loopbackCallback.test(callbackUrl)) throw new Error(oauthText.callbackNotLoopback);
  // Token URL mistakes show before the browser opens; nothing is sent before the sign-in.
  checkTokenEndpoint(s);

  const verifier = s.usePkce ? makeVerifier(random) : undefined;
  const state = makeVerifier(random);
  const params: Array<[string, string]> = [
    ["response_type", "code"],
    ["client_id", s.clientId],
    ["redirect_uri", callbackUrl],
    ["state", state],
  ];
  if (!blank(s.scope)) params.push(["scope", scopeList(s.scope)]);
  if (!blank(s.audience)) params.push(["audience", s.audience]);
  if (verifier !== undefined) params.push(["code_challenge", await codeChallenge(verifier)], ["code_challenge_method", "S256"]);

  const callback = await authorize(appendQuery(authUrl, formBody(params)), callbackUrl);
  const present = (key: string) => (typeof callback[key] === "string" && callback[key] !== "" ? callback[key] : undefined);
  const error = present("error");
  if (error !== undefined) {
    throw new Error(oauthText.providerRefused([error, present("error_description")].filter((part) => part !== undefined).join(": ")));
  }
  if (callback.state !== state) throw new Error(oauthText.stateMismatch);
  const code = present("code");
  if (code === undefined) throw new Error(oauthText.noCode);
  return { code, verifier };
}

function tokenInput(s: EffectiveOAuth2, browser: BrowserGrant | undefined): SendInput {
  const url = checkTokenEndpoint(s);
  const form: Array<[string, string]> = [["grant_type", s.grantType]];
  switch (s.grantType) {
    case "password":
      if (blank(s.username)) throw new Error(oauthText.usernameBlank);
      form.push(["username", s.username.trim()], ["password", s.password]);
      break;
    case "refresh_token":
      if (blank(s.refreshToken)) throw new Error(oauthText.noRefreshToken);
      form.push(["refresh_token", s.refreshToken]);
      break;
    case "authorization_code":
      if (!browser) throw new Error(oauthText.codeMissing);
      form.push(["code", browser.code], ["redirect_uri", s.callbackUrl.trim()]);
      if (browser.verifier !== undefined) form.push(["code_verifier", browser.verifier]);
      break;
    default: {
      const scope = scopeList(s.scope);
      if (scope !== "") form.push(["scope", scope]);
      if (!blank(s.audience)) form.push(["audience", s.audience]);
    }
  }
  const headers = [
    { name: "Content-Type", value: "application/x-www-form-urlencoded" },
    { name: "Accept", value: "application/json" },
  ];
  if (s.clientAuth === "basic") {
    headers.push({ name: "Authorization", value: basicAuthorization(formEncode(s.clientId), formEncode(s.clientSecret)) });
  } else {
    form.push(["client_id", s.clientId]);
    if (s.clientSecret !== "") form.push(["client_secret", s.clientSecret]);
  }
  return {
    method: "POST",
    url,
    headers,
    body: new TextEncoder().encode(formBody(form)),
    timeoutMs: tokenTimeoutMs,
    disableRedirects: true,
    skipTlsVerification: false,
  };
}

/** The answer's fields: a JSON object, else a form body holding access_token or error. */
function answerFields(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    if (isObject(parsed)) return parsed;
  } catch {
    // Not JSON: perhaps a form body.
  }
  const form = formFields(text);
  return form.has("access_token") || form.has("error") ? Object.fromEntries(form) : {};
}

const textField = (fields: Record<string, unknown>, key: string) =>
  typeof fields[key] === "string" && fields[key] !== "" ? (fields[key] as string) : undefined;

function positiveNumber(value: unknown): number | undefined {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

function readTokenAnswer(answer: SendResult) {
  const text = new TextDecoder().decode(answer.body);
  const fields = answerFields(text);
  const error = textField(fields, "error");
  if (answer.statusCode < 200 || answer.statusCode > 299 || error !== undefined) {
    const parts = [error, textField(fields, "error_description")].filter((part) => part !== undefined);
    const detail = error !== undefined ? parts.join(": ") : text.trim().slice(0, 300) || oauthText.emptyResponse;
    throw new Error(oauthText.tokenFailed(answer.statusCode, detail));
  }
  const accessToken = textField(fields, "access_token");
  if (accessToken === undefined) throw new Error(oauthText.noAccessToken);
  return {
    accessToken,
    tokenType: textField(fields, "token_type") ?? "Bearer",
    refreshToken: textField(fields, "refresh_token"),
    expiresIn: positiveNumber(fields.expires_in),
  };
}

/**
 * Fetches a new access token for a request's OAuth 2 settings. `sender` is the road chooser;
 * `authorize` exists only inside the desktop host. The stored settings come back with the new
 * refresh token (or the old one) and expiry; nothing else of them changes.
 */
export async function getOAuth2Token(
  settings: OAuth2Settings | undefined,
  resolve: Resolve,
  sender: Sender,
  authorize: Authorize | undefined,
  now: () => number = Date.now,
  random: Random = systemRandom,
): Promise<TokenResult> {
  const s = resolvedSettings(settings, resolve);
  checkResolved(s);
  const browser = s.grantType === "authorization_code" ? await signInThroughBrowser(s, authorize, random) : undefined;
  const answer = readTokenAnswer(await sender(tokenInput(s, browser)));
  const stored = settings ?? defaultOAuth2Settings();
  return {
    bearerToken: answer.accessToken,
    oauth2: {
      ...stored,
      refreshToken: answer.refreshToken ?? stored.refreshToken,
      expiresAt: answer.expiresIn !== undefined ? Math.round(now() + answer.expiresIn * 1000) : 0,
    },
    tokenType: answer.tokenType,
    message: oauthText.saved,
  };
}
