// The HTTP time-out field: what a typed text stores, and what the empty field says it stands for.
// Pure.
import { effectiveTimeout, type ScopeLink } from "../../requests/model";
import { settingsTexts } from "./strings";

/** The roads' own limit when neither the request nor its scopes give one. */
export const appDefaultTimeoutMs = 30_000;

/** Rounded and at least 0; an emptied field (or text that is no number) stores 0, which inherits. */
export function timeoutFromText(text: string): number {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  const value = Number(trimmed);
  return Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
}

export function timeoutPlaceholder(chain: readonly ScopeLink[]): string {
  const inherited = effectiveTimeout(chain);
  return inherited !== null ? settingsTexts.inheritTimeout(inherited) : settingsTexts.appTimeout(appDefaultTimeoutMs);
}
