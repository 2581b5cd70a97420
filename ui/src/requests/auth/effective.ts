// The authorization a request is sent with: its own, or, in "Inherit auth", that of the nearest
// collection or folder that does not inherit; the request's time limit is settled at the same step.
import { effectiveAuth, effectiveTimeout, type AuthFields, type ScopeLink } from "../model";
import { authModeOf, type AuthMode } from "./modes";

/** A mode as it counts and the fields it reads. */
export interface Authorization {
  mode: AuthMode;
  fields: AuthFields;
}

export interface EffectiveAuthorization extends Authorization {
  timeoutMs: number;
}

const fallbackTimeoutMs = 30_000;

export function effectiveAuthorization(
  requestAuth: AuthFields,
  requestMode: string,
  scopeChain: readonly ScopeLink[],
  requestTimeoutMs: number,
): EffectiveAuthorization {
  const inheritedTimeout = effectiveTimeout(scopeChain);
  const timeoutMs = requestTimeoutMs > 0 ? requestTimeoutMs : (inheritedTimeout ?? fallbackTimeoutMs);
  const own = authModeOf(requestMode);
  if (own === "Inherit auth") {
    // The scope is chosen by its stored text; an unknown mode there is taken, and adds nothing.
    const inherited = effectiveAuth(scopeChain);
    if (inherited !== null) {
      const { mode, ...fields } = inherited;
      return { mode: authModeOf(mode), fields, timeoutMs };
    }
  }
  return { mode: own, fields: requestAuth, timeoutMs };
}
