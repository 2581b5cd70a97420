// The one way the page saves a file it made: a blob through an anchor with a download name. The
// desktop program saves it into the download directory and reports where, or that it failed.
import { onHostEvent } from "../host/commands";
import { isDesktopHost } from "../host/host";

export interface Downloaded {
  fileName: string;
  /** Where the desktop program saved it; the browser does not say. */
  path?: string;
}

export class DownloadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DownloadError";
  }
}

/** How long the browser keeps the blob's address for the download to read it. */
const browserKeep = 60_000;

/**
 * True when the desktop saved `requested` as `saved`: the same name, or numbered before the
 * extension ("map (1).png") because the name was taken.
 */
export function isSavedAs(requested: string, saved: string): boolean {
  if (saved === requested) return true;
  const dot = requested.lastIndexOf(".");
  const [stem, extension] = dot > 0 ? [requested.slice(0, dot), requested.slice(dot)] : [requested, ""];
  if (!saved.startsWith(`${stem} (`) || !saved.endsWith(`)${extension}`)) return false;
  return /^\d+$/.test(saved.slice(stem.length + 2, saved.length - extension.length - 1));
}

/** Waits for the desktop's report on the download of `fileName`; subscribed before it resolves. */
async function desktopReport(fileName: string): Promise<{ outcome: Promise<Downloaded>; stop: () => void }> {
  let settle!: { resolve: (value: Downloaded) => void; reject: (error: Error) => void };
  const outcome = new Promise<Downloaded>((resolve, reject) => {
    settle = { resolve, reject };
  });
  const stops = await Promise.all([
    onHostEvent("download://finished", (payload) => {
      if (isSavedAs(fileName, payload.fileName)) settle.resolve({ fileName: payload.fileName, path: payload.path });
    }),
    onHostEvent("download://failed", (payload) => {
      if (isSavedAs(fileName, payload.fileName)) settle.reject(new DownloadError(payload.error));
    }),
  ]);
  return { outcome, stop: () => stops.forEach((stop) => void stop()) };
}

/** Saves `blob` as `fileName`; in the desktop program resolves once the file is written. */
export async function downloadBlob(blob: Blob, fileName: string): Promise<Downloaded> {
  const report = isDesktopHost() ? await desktopReport(fileName) : null;
  const url = URL.createObjectURL(blob);
  try {
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = fileName;
    anchor.rel = "noopener";
    anchor.style.display = "none";
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    if (report === null) return { fileName };
    return await report.outcome;
  } finally {
    report?.stop();
    // The desktop has read the blob once it reports; a browser reads it a moment later.
    if (report === null) setTimeout(() => URL.revokeObjectURL(url), browserKeep);
    else URL.revokeObjectURL(url);
  }
}
