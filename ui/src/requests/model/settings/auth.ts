// The authorization settings of a request or a scope: the modes, the fields each mode uses, the
// OAuth 2 block, their defaults and their reader.
import { isObject, objectOr } from "../json-values";
import { readShape } from "./shape";

export const authModes = [
  "Inherit auth",
  "No auth",
  "Basic auth",
  "Bearer token",
  "JWT Bearer",
  "Digest auth",
  "OAuth 1.0",
  "OAuth 2.0",
  "Hawk authentication",
  "AWS signature",
  "NTLM authentication",
  "API key",
  "Akamai EdgeGrid",
  "ASAP (Atlassian)",
  "mTLS certificate",
] as const;

/** The authorization fields that carry each mode's values; the other modes use none. */
export const authModeFields: Partial<Record<(typeof authModes)[number], readonly (keyof AuthFields)[]>> = {
  "Bearer token": ["bearerToken"],
  "JWT Bearer": ["bearerToken"],
  "OAuth 2.0": ["bearerToken"],
  "Basic auth": ["basicUsername", "basicPassword"],
  "Digest auth": ["basicUsername", "basicPassword"],
  "NTLM authentication": ["basicUsername", "basicPassword"],
  "Hawk authentication": ["basicUsername", "basicPassword"],
  "OAuth 1.0": ["basicUsername", "basicPassword"],
  "Akamai EdgeGrid": ["basicUsername", "basicPassword"],
  "ASAP (Atlassian)": ["basicUsername", "basicPassword"],
  "AWS signature": ["awsAccessKeyId", "awsSecretAccessKey", "awsSessionToken", "awsRegion", "awsService"],
  "API key": ["apiKeyValue"],
  "mTLS certificate": ["mtlsCertificateRef"],
};

export interface OAuth2Settings {
  grantType: string;
  tokenUrl: string;
  clientId: string;
  clientSecret: string;
  scope: string;
  audience: string;
  username: string;
  password: string;
  clientAuth: string;
  authUrl: string;
  callbackUrl: string;
  usePkce: boolean;
  refreshToken: string;
  expiresAt: number;
}

export interface AuthFields {
  apiKeyName: string;
  apiKeyPlacement: string;
  apiKeyValue: string;
  awsAccessKeyId: string;
  awsSecretAccessKey: string;
  awsRegion: string;
  awsService: string;
  awsSessionToken: string;
  basicUsername: string;
  basicPassword: string;
  bearerToken: string;
  mtlsCertificateRef: string;
  /** Present only when set. */
  oauth2?: OAuth2Settings;
}

/** Authorization defaults; a scope's bearer token is empty, a request's a reference. */
export function defaultAuthFields(bearerToken: string): AuthFields {
  return {
    apiKeyName: "",
    apiKeyPlacement: "header",
    apiKeyValue: "{{apiKey}}",
    awsAccessKeyId: "{{awsAccessKeyId}}",
    awsSecretAccessKey: "{{awsSecretAccessKey}}",
    awsRegion: "us-east-1",
    awsService: "execute-api",
    awsSessionToken: "",
    basicUsername: "{{username}}",
    basicPassword: "{{password}}",
    bearerToken,
    mtlsCertificateRef: "",
  };
}

export function defaultOAuth2Settings(): OAuth2Settings {
  return {
    grantType: "client_credentials",
    tokenUrl: "",
    clientId: "{{clientId}}",
    clientSecret: "{{clientSecret}}",
    scope: "",
    audience: "",
    username: "",
    password: "",
    clientAuth: "basic",
    authUrl: "",
    callbackUrl: "http://127.0.0.1:8765/callback",
    usePkce: true,
    refreshToken: "",
    expiresAt: 0,
  };
}

export function readOAuth2(stored: unknown): OAuth2Settings | undefined {
  return isObject(stored) ? readShape(defaultOAuth2Settings(), stored) : undefined;
}

/** Authorization fields of a request or a scope, `oauth2` only when it is stored as an object. */
export function readAuthFields(stored: unknown, bearerToken: string): AuthFields {
  const auth = readShape(defaultAuthFields(bearerToken), stored);
  const oauth2 = readOAuth2(objectOr(stored).oauth2);
  if (oauth2 !== undefined) auth.oauth2 = oauth2;
  return auth;
}
