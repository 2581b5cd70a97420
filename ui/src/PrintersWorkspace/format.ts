// How the Printers workspace writes numbers: durations, filament, times of day, the movement line,
// build volumes, and a printer's name taken from its URL. Pure.
import type { PrinterRuntimeSnapshot } from "../gen/movrane/printers/v1/printers_pb.js";
import { texts } from "./strings";

/** "-" for 0 or less; from a day on "1d 2h 3m", from an hour "1h 2m", from a minute "2m 5s", else "42s". */
export function formatDuration(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return texts.dash;
  const whole = Math.floor(seconds);
  const days = Math.floor(whole / 86_400);
  const hours = Math.floor((whole % 86_400) / 3_600);
  const minutes = Math.floor((whole % 3_600) / 60);
  const rest = whole % 60;
  if (days > 0) return `${days}d ${hours}h ${minutes}m`;
  if (hours > 0) return `${hours}h ${minutes}m`;
  if (minutes > 0) return `${minutes}m ${rest}s`;
  return `${rest}s`;
}

function usedAndTotal(used: number, total: number, digits: number, unit: string): string {
  const shown = (value: number) => (Number.isFinite(value) ? value : 0).toFixed(digits);
  return total > 0 ? `${shown(used)} / ${shown(total)} ${unit}` : `${shown(used)} ${unit}`;
}

/** Metres with 2 decimals: "1.23 / 4.56 m", or the used length alone without a total. */
export function formatFilamentLength(usedMm: number, totalMm: number): string {
  return usedAndTotal(usedMm / 1000, totalMm / 1000, 2, "m");
}

/** Grams with 1 decimal: "3.2 / 12.0 g", or the used weight alone without a total. */
export function formatFilamentWeight(usedG: number, totalG: number): string {
  return usedAndTotal(usedG, totalG, 1, "g");
}

/** Hours, minutes and seconds in the page's locale; "-" for a time that cannot be read. */
export function formatTimeOfDay(time: string | number, locale?: string): string {
  const date = new Date(time);
  if (time === "" || Number.isNaN(date.getTime())) return texts.dash;
  return date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

/** The head's position as a G1 line, or "No movement snapshot" before the first snapshot. */
export function movementLine(runtime: Pick<PrinterRuntimeSnapshot, "xMm" | "yMm" | "zMm" | "eMm" | "capturedAt">): string {
  if (runtime.capturedAt === "") return texts.noMovement;
  return `G1 X${runtime.xMm.toFixed(2)} Y${runtime.yMm.toFixed(2)} Z${runtime.zMm.toFixed(2)} E${runtime.eMm.toFixed(4)}`;
}

function size(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

/** "300 x 300 x 300 mm"; whole numbers plain, others with one decimal. */
export function formatBuildVolume(x: number, y: number, z: number): string {
  return `${size(x)} x ${size(y)} x ${size(z)} mm`;
}

/** The typed URL's host name with "-" and "." as blanks, or "Klipper printer" without one. */
export function printerNameFromUrl(text: string): string {
  let host = "";
  try {
    host = new URL(text.trim()).hostname;
  } catch {
    return texts.klipperPrinter;
  }
  const name = host.toLowerCase().replace(/[-.]/g, " ").trim();
  return name === "" ? texts.klipperPrinter : name;
}
