// The label beside an OAuth 2 token: how long until its stored expiry, or that it has passed.
import { expiryText } from "./strings";

/** None for an unknown expiry (0). */
export function expiryLabel(expiresAt: number, now: number): string | undefined {
  if (!Number.isFinite(expiresAt) || expiresAt <= 0) return undefined;
  const seconds = (expiresAt - now) / 1000;
  if (seconds <= 0) return expiryText.expired;
  if (seconds < 120) return expiryText.seconds(Math.round(seconds));
  const minutes = seconds / 60;
  if (minutes < 120) return expiryText.minutes(Math.round(minutes));
  return expiryText.hours(Math.round(minutes / 60));
}
