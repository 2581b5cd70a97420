// The authorization modes as they count at send time, and the OAuth 2 settings' "counts as" rules:
// stored text is never rewritten, it is read through these functions where it is used.
import { authModes, defaultOAuth2Settings, type OAuth2Settings } from "../model";
import { grantLabels } from "./strings";

export type AuthMode = (typeof authModes)[number];

const knownModes: ReadonlySet<string> = new Set(authModes);

/** A stored mode text as it counts: anything outside the mode list is "Inherit auth". */
export function authModeOf(text: string): AuthMode {
  return knownModes.has(text) ? (text as AuthMode) : "Inherit auth";
}

/** Modes kept for inheritance that add nothing to a request on these roads. */
export const inertAuthModes: readonly AuthMode[] = [
  "OAuth 1.0",
  "Hawk authentication",
  "Akamai EdgeGrid",
  "ASAP (Atlassian)",
  "mTLS certificate",
];

export type GrantType = keyof typeof grantLabels;

/** The grant types in the selector's order, with their labels. */
export const grantTypes: ReadonlyArray<{ value: GrantType; label: string }> = (
  Object.keys(grantLabels) as GrantType[]
).map((value) => ({ value, label: grantLabels[value] }));

export interface EffectiveOAuth2 extends OAuth2Settings {
  grantType: GrantType;
  clientAuth: "basic" | "body";
}

/** The OAuth 2 settings as they count at use; absent settings count as the defaults. */
export function effectiveOAuth2(settings: OAuth2Settings | undefined): EffectiveOAuth2 {
  const stored = settings ?? defaultOAuth2Settings();
  const grantType: GrantType = Object.hasOwn(grantLabels, stored.grantType)
    ? (stored.grantType as GrantType)
    : "client_credentials";
  return {
    ...stored,
    grantType,
    clientAuth: stored.clientAuth === "body" ? "body" : "basic",
    callbackUrl: stored.callbackUrl.trim() === "" ? defaultOAuth2Settings().callbackUrl : stored.callbackUrl,
  };
}
