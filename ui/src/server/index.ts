// The server client layer: transport and clients, error helpers, session storage, cache defaults.
export { checkServerAddress, addressTexts, serverBaseUrl, serverUrlKey, type AddressCheck } from "./address";
export {
  createClient,
  createServerTransport,
  callWithFixedToken,
  takeSignInMessage,
  sessionExpiredEvent,
  mfaRequiredEvent,
  type TransportOptions,
  type ClientKind,
} from "./transport";
export { userTextOf, productCodeOf, statusNameOf, conflictDetailOf, isNotSignedIn, conflictCode } from "./errors";
export { createQueryClient, installationNoticesKey, shouldRetry } from "./query";
export * from "./session";
