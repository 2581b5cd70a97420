// Every sentence of request authorization in one place: the editor's notes, the AWS signing
// failures, the OAuth 2 token flow's checks and failures, and the expiry label.

export const inertModeText =
  "This method is saved for inheritance now. Full provider signing needs a dedicated runtime signer.";

export const ntlmNoteText =
  "Quelvar does not speak the NTLM handshake: it sends the user name and password as Basic credentials, and only when the server asks for Basic.";

/** The description of the query parameter that an API key placed in the query adds. */
export const apiKeyParamDescription = "Authorization API key";

export const awsBlankText = {
  accessKeyId: "Enter the AWS access key ID, or choose another authorization mode.",
  secretAccessKey: "Enter the AWS secret access key, or choose another authorization mode.",
  region: "Enter the AWS region, or choose another authorization mode.",
  service: "Enter the AWS service, or choose another authorization mode.",
} as const;

export function awsUnresolvedText(reference: string): string {
  return `Add ${reference} to the environment, or replace it, before sending an AWS-signed request.`;
}

export function awsSigningFailedText(message: string): string {
  return `The request could not be signed with AWS Signature Version 4: ${message}`;
}

export function tokenUnresolvedText(reference: string): string {
  return `Add ${reference} to the environment, or replace it, before getting a token.`;
}

export const oauthText = {
  needsDesktop: "The authorization code grant needs the desktop app or an IDE plugin (it listens on a loopback port).",
  authUrlEmpty: "Enter the auth URL.",
  authUrlInvalid: (url: string) => `The auth URL is not a valid URL: ${url}`,
  authUrlScheme: "The auth URL must start with https:// or http://",
  clientIdBlank: "Enter the client ID.",
  callbackNotLoopback: "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback.",
  providerRefused: (detail: string) => `The provider refused: ${detail}`,
  stateMismatch: "The callback state does not match this sign-in.",
  noCode: "The callback has no authorization code.",
  tokenUrlEmpty: "Enter the token URL.",
  tokenUrlInvalid: (url: string) => `The token URL is not a valid URL: ${url}`,
  tokenUrlScheme: "The token URL must start with https:// or http://",
  usernameBlank: "Enter the username for the password grant.",
  noRefreshToken: "There is no refresh token yet. Get a token with another grant first.",
  codeMissing: "The authorization code grant signs in through the browser first: use Get new access token.",
  tokenFailed: (status: number, detail: string) => `Token request failed (${status}): ${detail}`,
  emptyResponse: "empty response",
  noAccessToken: "The token response has no access_token.",
  saved: "New access token saved to this request.",
} as const;

export const grantLabels = {
  client_credentials: "Client credentials",
  authorization_code: "Authorization code (PKCE)",
  password: "Password (resource owner)",
  refresh_token: "Refresh token",
} as const;

export const expiryText = {
  expired: "Expired",
  seconds: (n: number) => `Expires in ${n} s`,
  minutes: (n: number) => `Expires in ${n} min`,
  hours: (n: number) => `Expires in ${n} h`,
} as const;
