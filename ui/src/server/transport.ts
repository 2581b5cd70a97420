// The one transport of the page to the product's server (Connect, binary messages, redirects as
// errors, no default time limit) with the client headers and the session and policy rules.
import {
  Code,
  ConnectError,
  createClient as createConnectClient,
  type Client,
  type Interceptor,
  type Transport,
} from "@connectrpc/connect";
import { createConnectTransport } from "@connectrpc/connect-web";
import type { DescService } from "@bufbuild/protobuf";
import { isDesktopHost } from "../host/host";
import { serverBaseUrl } from "./address";
import { buildInputs } from "./build";
import { accessToken, clearStoredSession } from "./session";

export const sessionExpiredEvent = "movrane:auth-session-expired";
export const mfaRequiredEvent = "movrane:security-policy-mfa-required";
/** Policies whose message the sign-in screen shows once. */
export const signInMessagePolicies = ["sso_required", "session_expired", "session_idle", "session_revoked"];

export type ClientKind = "desktop" | "web";

export interface TransportOptions {
  baseUrl: string;
  clientKind: ClientKind;
  /** Sent when not empty. */
  clientVersion: string;
  token: () => string;
  /** Clears the session and raises the policy events; off for the fixed-token transport. */
  sessionRules: boolean;
  fetch?: typeof globalThis.fetch;
}

let signInMessage: string | undefined;

/** The message a security policy left for the sign-in screen; taken once. */
export function takeSignInMessage(): string | undefined {
  const message = signInMessage;
  signInMessage = undefined;
  return message;
}

export function clientKindOfPage(): ClientKind {
  return isDesktopHost() ? "desktop" : "web";
}

function headersInterceptor(options: TransportOptions): Interceptor {
  return (next) => (req) => {
    const token = options.token().trim();
    if (token !== "") req.header.set("Authorization", `Bearer ${token}`);
    req.header.set("Movrane-Client", options.clientKind);
    if (options.clientVersion !== "") req.header.set("Movrane-Client-Version", options.clientVersion);
    return next(req);
  };
}

function applySessionRules(error: unknown): void {
  const failure = ConnectError.from(error);
  if (failure.code === Code.Unauthenticated) {
    clearStoredSession();
    window.dispatchEvent(new Event(sessionExpiredEvent));
  }
  const policy = failure.metadata.get("movrane-security-policy")?.trim() ?? "";
  if (policy === "mfa_required") window.dispatchEvent(new Event(mfaRequiredEvent));
  else if (signInMessagePolicies.includes(policy)) signInMessage = failure.rawMessage;
}

// Server streams fail while their messages are read, after the call itself has returned.
async function* watchedStream<T>(messages: AsyncIterable<T>): AsyncIterable<T> {
  try {
    yield* messages;
  } catch (error) {
    applySessionRules(error);
    throw error;
  }
}

const policyInterceptor: Interceptor = (next) => async (req) => {
  try {
    const res = await next(req);
    if (!res.stream) return res;
    return { ...res, message: watchedStream(res.message) };
  } catch (error) {
    applySessionRules(error);
    throw error;
  }
};

export function createServerTransport(options: TransportOptions): Transport {
  // Called as a plain function, so the page's fetch must not lose its receiver.
  const fetchFn = options.fetch ?? ((input: RequestInfo | URL, init?: RequestInit) => globalThis.fetch(input, init));
  return createConnectTransport({
    baseUrl: options.baseUrl,
    useBinaryFormat: true,
    fetch: (input, init) => fetchFn(input, { ...init, redirect: "error" }),
    interceptors: options.sessionRules ? [policyInterceptor, headersInterceptor(options)] : [headersInterceptor(options)],
  });
}

function pageOptions(): TransportOptions {
  const desktop = isDesktopHost();
  return {
    baseUrl: serverBaseUrl(),
    clientKind: desktop ? "desktop" : "web",
    clientVersion: desktop ? buildInputs.version : "",
    token: () => accessToken(),
    sessionRules: true,
  };
}

// Created at page load: a changed server address reloads the page.
const pageTransport: Transport = createServerTransport(pageOptions());

export function createClient<S extends DescService>(service: S): Client<S> {
  return createConnectClient(service, pageTransport);
}

/**
 * A short-lived client with a fixed token (sign-out, sign-up attribution). The call's failure is
 * ignored: the caller goes on either way.
 */
export async function callWithFixedToken<S extends DescService>(
  service: S,
  token: string,
  call: (client: Client<S>) => Promise<unknown>,
  clientKind: ClientKind = clientKindOfPage(),
): Promise<void> {
  const transport = createServerTransport({
    ...pageOptions(),
    clientKind,
    clientVersion: clientKind === "desktop" ? buildInputs.version : "",
    token: () => token,
    sessionRules: false,
  });
  try {
    await call(createConnectClient(service, transport));
  } catch {
    // Ignored on purpose: a failed sign-out or attribution must not keep the user anywhere.
  }
}
