// A request's authorization turned into what the send adds: headers, an API key in the query, a
// challenge answer for Digest or NTLM, or an AWS signature over the prepared request; for gRPC the
// headers as metadata. Also the secret values the run reports mask.
import { isNoSecret, variableReferencePattern, type AuthFields, type ProtocolLabel } from "../model";
import type { Header, SendInput, Sender } from "../roads/types";
import { signAwsV4, type SignableRequest } from "./aws";
import { basicOnChallenge } from "./basic-challenge";
import { appendQuery } from "./form";
import { digestExchange, type Credentials, type DigestOptions } from "./digest";
import type { Authorization } from "./effective";
import { basicAuthorization, bearerAuthorization } from "./headers";
import { apiKeyParamDescription, awsBlankText, awsSigningFailedText, awsUnresolvedText } from "./strings";

export type Resolve = (text: string) => string;

export interface QueryParameter {
  key: string;
  value: string;
  description: string;
}

export interface AppliedAuthorization {
  /** Headers to append to the request's own. */
  headers: Header[];
  /** An API key placed in the query, added after the request's own parameters. */
  queryParameter?: QueryParameter;
  /** Credentials for the Digest exchange. */
  digest?: Credentials;
  /** Credentials sent as Basic only when a 401 asks for Basic. */
  ntlm?: Credentials;
  /** AWS: the request's whole header list after signing, in place of its own. */
  signedHeaders?: Header[];
}

export interface ApplyOptions {
  resolve: Resolve;
  /** The clock for signing; the system's when not given. */
  now?: () => number;
  protocol?: ProtocolLabel;
}

/** "{{name}}" of the first variable reference still in `text`, if any. */
export function unresolvedReference(text: string): string | undefined {
  const found = variableReferencePattern().exec(text);
  return found ? `{{${found[1]}}}` : undefined;
}

const blank = (text: string) => text.trim() === "";

function resolvedFields(fields: AuthFields, resolve: Resolve) {
  return {
    apiKeyName: resolve(fields.apiKeyName),
    apiKeyValue: resolve(fields.apiKeyValue),
    bearerToken: resolve(fields.bearerToken),
    basicUsername: resolve(fields.basicUsername),
    basicPassword: resolve(fields.basicPassword),
  };
}

/** The header and query forms, the same for HTTP and gRPC except the API key's placement. */
function plainAuthorization({ mode, fields }: Authorization, resolve: Resolve, grpc: boolean): AppliedAuthorization {
  const applied: AppliedAuthorization = { headers: [] };
  const v = resolvedFields(fields, resolve);
  const credentials = { username: v.basicUsername, password: v.basicPassword };
  const hasCredentials = !blank(v.basicUsername) || !blank(v.basicPassword);
  switch (mode) {
    case "Bearer token":
    case "JWT Bearer":
    case "OAuth 2.0":
      if (!blank(v.bearerToken)) applied.headers.push({ name: "Authorization", value: bearerAuthorization(v.bearerToken) });
      break;
    case "Basic auth":
      if (hasCredentials) applied.headers.push({ name: "Authorization", value: basicAuthorization(v.basicUsername, v.basicPassword) });
      break;
    case "Digest auth":
      if (hasCredentials && !grpc) applied.digest = credentials;
      break;
    case "NTLM authentication":
      if (hasCredentials && !grpc) applied.ntlm = credentials;
      break;
    case "API key": {
      if (blank(v.apiKeyName)) break;
      const name = v.apiKeyName.trim();
      if (fields.apiKeyPlacement === "query" && !grpc) {
        applied.queryParameter = { key: name, value: v.apiKeyValue, description: apiKeyParamDescription };
      } else {
        applied.headers.push({ name, value: v.apiKeyValue });
      }
      break;
    }
    default:
      break;
  }
  return applied;
}

/** The AWS fields resolved and checked; the first failure, in the fields' order, is thrown. */
function awsCredentials(fields: AuthFields, resolve: Resolve) {
  const values = {
    accessKeyId: resolve(fields.awsAccessKeyId).trim(),
    secretAccessKey: resolve(fields.awsSecretAccessKey).trim(),
    region: resolve(fields.awsRegion).trim(),
    service: resolve(fields.awsService).trim(),
    sessionToken: resolve(fields.awsSessionToken).trim(),
  };
  const required = ["accessKeyId", "secretAccessKey", "region", "service"] as const;
  for (const key of required) if (values[key] === "") throw new Error(awsBlankText[key]);
  for (const key of [...required, "sessionToken"] as const) {
    const reference = unresolvedReference(values[key]);
    if (reference !== undefined) throw new Error(awsUnresolvedText(reference));
  }
  return values;
}

/**
 * What `auth` adds to `request` (prepared: scripts run, body built). "AWS signature" over HTTP
 * signs it, and throws its one-sentence failure instead of letting the request go out unsigned.
 */
export async function applyAuthorization(
  auth: Authorization,
  request: SignableRequest,
  { resolve, now = Date.now, protocol = "HTTP" }: ApplyOptions,
): Promise<AppliedAuthorization> {
  const grpc = protocol === "gRPC";
  if (auth.mode !== "AWS signature" || grpc) return plainAuthorization(auth, resolve, grpc);
  const credentials = awsCredentials(auth.fields, resolve);
  try {
    return { headers: [], signedHeaders: await signAwsV4(request, credentials, now()) };
  } catch (error) {
    throw new Error(awsSigningFailedText(error instanceof Error ? error.message : String(error)), { cause: error });
  }
}

/** The metadata a gRPC call gets from its authorization (pass it as `authorizationHeaders`). */
export function grpcAuthorizationMetadata(auth: Authorization, resolve: Resolve): Header[] {
  return plainAuthorization(auth, resolve, true).headers;
}

/**
 * The resolved secrets of an authorization that are set and hold no unresolved reference, trimmed
 * (a token is sent trimmed, and the trimmed text masks the untrimmed one too).
 */
export function secretsOf(auth: Authorization, resolve: Resolve): string[] {
  const { apiKeyValue, bearerToken, basicPassword, awsSecretAccessKey, awsSessionToken } = auth.fields;
  const values = [apiKeyValue, bearerToken, basicPassword, awsSecretAccessKey, awsSessionToken].map(resolve);
  return [...new Set(values.filter((value) => !isNoSecret(value)).map((value) => value.trim()))];
}

/** The send input with the applied headers, signature and query parameter. */
export function authorizedInput(input: SendInput, applied: AppliedAuthorization): SendInput {
  const headers = applied.signedHeaders ?? [...input.headers, ...applied.headers];
  const url = applied.queryParameter
    ? appendQuery(input.url, `${encodeURIComponent(applied.queryParameter.key)}=${encodeURIComponent(applied.queryParameter.value)}`)
    : input.url;
  return { ...input, url, headers };
}

/** The sender wrapped by the challenge exchange the authorization asks for, if any. */
export function authorizedSender(sender: Sender, applied: AppliedAuthorization, digestOptions?: DigestOptions): Sender {
  if (applied.digest) return digestExchange(sender, applied.digest, digestOptions);
  if (applied.ntlm) return basicOnChallenge(sender, applied.ntlm);
  return sender;
}
