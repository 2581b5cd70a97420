// The update pieces of Settings → About (desktop only): the status line, when the last check was,
// the error, how a package manager updates this install, and "Check for updates".
import { useState } from "react";
import { isDesktopHost } from "../host/host";
import { useUpdateStore, type UpdateState } from "./store";
import { installSourceCommand, installSourceLabel, updateTexts } from "./strings";
import "./updates.css";

const t = updateTexts.about;

/** The status line for the store's state. */
export function statusText(state: Pick<UpdateState, "status" | "latestVersion" | "managedBy">): string {
  switch (state.status) {
    case "managed":
      return t.managed(installSourceLabel(state.managedBy ?? ""));
    case "checking":
      return t.checking;
    case "available":
      return t.available(state.latestVersion ?? "");
    case "downloading":
      return t.installing(state.latestVersion ?? "");
    case "up-to-date":
      return t.upToDate;
    case "error":
      return t.error;
    default:
      // An offer put off with "Later" is still there: "Not checked yet" beside a time of the last
      // check would say the opposite.
      return state.latestVersion !== null ? t.available(state.latestVersion) : t.notChecked;
  }
}

function lastCheckedText(at: string | null): string {
  if (at === null) return t.never;
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? t.never : date.toLocaleString();
}

export function AboutUpdates() {
  const [desktop] = useState(isDesktopHost);
  const status = useUpdateStore((s) => s.status);
  const latestVersion = useUpdateStore((s) => s.latestVersion);
  const managedBy = useUpdateStore((s) => s.managedBy);
  const error = useUpdateStore((s) => s.error);
  const lastCheckedAt = useUpdateStore((s) => s.lastCheckedAt);
  if (!desktop) return null;

  const command = status === "managed" && managedBy !== null ? installSourceCommand(managedBy) : null;
  return (
    <section className="about-updates" aria-label={t.heading}>
      <h2>{t.heading}</h2>
      <p className="about-updates-status" role="status">
        {statusText({ status, latestVersion, managedBy })}
      </p>
      <dl>
        <dt>{t.lastChecked}</dt>
        <dd className="about-updates-last-checked">{lastCheckedText(lastCheckedAt)}</dd>
      </dl>
      {error !== null && <p className="update-error">{error}</p>}
      {command !== null && <p className="about-updates-command">{t.runCommand(command)}</p>}
      <button
        type="button"
        onClick={() => void useUpdateStore.getState().checkForUpdate({ silent: false })}
        disabled={status === "checking" || status === "managed"}
      >
        {t.check}
      </button>
    </section>
  );
}
