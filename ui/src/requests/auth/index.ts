// Request authorization: modes and inheritance, the headers, query parameter, signature and
// challenge answers a send gets, the secrets the run reports mask, and the OAuth 2 token flow.
export * from "./strings";
export { authModeOf, inertAuthModes, grantTypes, effectiveOAuth2, type AuthMode, type GrantType, type EffectiveOAuth2 } from "./modes";
export { effectiveAuthorization, type Authorization, type EffectiveAuthorization } from "./effective";
export { basicAuthorization, bearerAuthorization } from "./headers";
export {
  applyAuthorization,
  authorizedInput,
  authorizedSender,
  grpcAuthorizationMetadata,
  secretsOf,
  unresolvedReference,
  type AppliedAuthorization,
  type ApplyOptions,
  type QueryParameter,
  type Resolve,
} from "./apply";
export { signAwsV4, type AwsCredentials, type SignableRequest } from "./aws";
export { digestExchange, type Credentials, type DigestOptions } from "./digest";
export { basicOnChallenge } from "./basic-challenge";
export { parseChallenges, type Challenge } from "./challenge";
export { formEncode, formBody } from "./form";
export { getOAuth2Token, scopeList, type Authorize, type TokenResult } from "./oauth2";
export { expiryLabel } from "./expiry";
