// Times as History and Trash show them: "just now", minutes, hours, else the local date and time;
// and the days a Trash item has left, rounded up.
import { timeTexts } from "./strings";

const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;

export function relativeTime(iso: string, now: number = Date.now()): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return "";
  const ago = Math.max(0, now - at);
  if (ago < minute) return timeTexts.justNow;
  if (ago < hour) return timeTexts.minutes(Math.floor(ago / minute));
  if (ago < day) return timeTexts.hours(Math.floor(ago / hour));
  return new Date(at).toLocaleString();
}

/** Whole days until the item goes for good, rounded up (0 once it is due). */
export function daysLeft(expiresAt: string, now: number = Date.now()): number {
  const at = Date.parse(expiresAt);
  if (Number.isNaN(at)) return 0;
  return Math.max(0, Math.ceil((at - now) / day));
}
