// The update store: the check (silent or asked for), the download and install with its progress,
// the restart after the before-restart work, and putting an offer off for the session.
import { create } from "zustand";
import { isDesktopHost } from "../host/host";
import { appVersion, checkForUpdate as checkHost, downloadAndInstall, installSource, restart, type UpdateOffer } from "../host/services";
import { buildInputs } from "../server/build";
import { runBeforeRestart } from "./restart";
import { updateTexts } from "./strings";

export type UpdateStatus = "idle" | "checking" | "up-to-date" | "available" | "downloading" | "error" | "managed";

export interface UpdateState {
  status: UpdateStatus;
  currentVersion: string;
  latestVersion: string | null;
  releaseNotes: string;
  error: string | null;
  /** ISO 8601 time of the last completed check. */
  lastCheckedAt: string | null;
  downloadedBytes: number;
  totalBytes: number;
  /** Put off with "Later"; for this page's life only. */
  dismissedVersion: string | null;
  pendingUpdate: UpdateOffer | null;
  managedBy: string | null;
}

export interface UpdateActions {
  checkForUpdate(options?: { silent?: boolean }): Promise<void>;
  installAndRelaunch(): Promise<void>;
  dismiss(): void;
}

export const initialUpdateState: UpdateState = {
  status: "idle",
  currentVersion: "",
  latestVersion: null,
  releaseNotes: "",
  error: null,
  lastCheckedAt: null,
  downloadedBytes: 0,
  totalBytes: 0,
  dismissedVersion: null,
  pendingUpdate: null,
  managedBy: null,
};

/** The web site's host as the failure texts name it. */
export function siteHost(siteUrl: string = buildInputs.siteUrl): string {
  try {
    return new URL(siteUrl).host;
  } catch {
    return siteUrl;
  }
}

/**
 * The message of a failure: the host rejects with plain text, other code with error objects.
 * Null when there is none to show.
 */
export function failureMessage(failure: unknown): string | null {
  if (typeof failure === "string") return failure.trim() === "" ? null : failure;
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  return null;
}

const signatureWords = /signature|minisign|public key|pubkey/i;

/** The dialog's text for a failed install: a signature refusal means this build cannot update itself. */
export function installErrorText(message: string | null, host: string = siteHost()): string {
  if (message !== null && signatureWords.test(message)) return updateTexts.cannotSelfUpdate(host);
  return updateTexts.installFailed(message, host);
}

async function sourceOrNone(): Promise<string | null> {
  try {
    const source = await installSource();
    return typeof source === "string" && source.trim() !== "" ? source : null;
  } catch {
    return null;
  }
}

export const useUpdateStore = create<UpdateState & UpdateActions>()((set, get) => ({
  ...initialUpdateState,

  async checkForUpdate({ silent = false } = {}) {
    if (!isDesktopHost()) {
      if (!silent) set({ status: "error", error: updateTexts.browserOnly });
      return;
    }
    // A check while one runs adds nothing, and one during an install would drop its handle.
    if (get().status === "checking" || get().status === "downloading") return;
    const source = await sourceOrNone();
    if (source !== null) {
      let currentVersion = get().currentVersion;
      try {
        currentVersion = await appVersion();
      } catch {
        // The version stays as last known.
      }
      set({ status: "managed", managedBy: source, currentVersion, error: null, pendingUpdate: null });
      return;
    }
    set({ status: "checking", error: null });
    try {
      const [offer, currentVersion] = await Promise.all([checkHost(), appVersion()]);
      const lastCheckedAt = new Date().toISOString();
      if (offer === null) {
        set({ status: "up-to-date", latestVersion: null, pendingUpdate: null, currentVersion, lastCheckedAt });
      } else if (offer.version === get().dismissedVersion) {
        set({ status: "idle", latestVersion: offer.version, releaseNotes: offer.body ?? "", pendingUpdate: offer, currentVersion, lastCheckedAt });
      } else {
        set({ status: "available", latestVersion: offer.version, releaseNotes: offer.body ?? "", pendingUpdate: offer, currentVersion, lastCheckedAt });
      }
    } catch (failure) {
      set({ status: "error", error: failureMessage(failure) ?? updateTexts.checkFailed });
    }
  },

  async installAndRelaunch() {
    const offer = get().pendingUpdate;
    if (offer === null || get().status === "downloading") return;
    set({ status: "downloading", downloadedBytes: 0, totalBytes: 0, error: null });
    try {
      await downloadAndInstall(offer.handle, (event) => {
        if (event.event === "Started") set({ totalBytes: event.data.contentLength ?? 0 });
        else if (event.event === "Progress") set((s) => ({ downloadedBytes: s.downloadedBytes + event.data.chunkLength }));
      });
      await runBeforeRestart();
      await restart();
    } catch (failure) {
      set({ status: "available", error: installErrorText(failureMessage(failure)) });
    }
  },

  dismiss() {
    // An install that has started cannot be put off.
    if (get().status === "downloading") return;
    set((s) => ({ status: "idle", dismissedVersion: s.latestVersion }));
  },
}));

/** The dialog's percentage: whole, never above 100; null while there is no total. */
export function downloadPercent(downloaded: number, total: number): number | null {
  if (total <= 0) return null;
  return Math.min(100, Math.round((downloaded / total) * 100));
}
