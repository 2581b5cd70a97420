// The settings a request runs with: its own, with the authorization and the time limit it inherits
// from its collection and folders settled once, before anything is prepared.
import { effectiveAuthorization, type Authorization } from "../../requests/auth/effective";
import type { RequestSettings, ScopeLink } from "../../requests/model";

export interface EffectiveSettings {
  /** The request's settings with the inherited auth mode and fields in place of "Inherit auth". */
  settings: RequestSettings;
  authorization: Authorization;
  timeoutMs: number;
}

export function effectiveSettings(settings: RequestSettings, chain: readonly ScopeLink[]): EffectiveSettings {
  const { mode, fields, timeoutMs } = effectiveAuthorization(settings.http.auth, settings.http.authMode, chain, settings.http.timeoutMs);
  return {
    settings: { ...settings, http: { ...settings.http, auth: fields, authMode: mode } },
    authorization: { mode, fields },
    timeoutMs,
  };
}
