// The update dialog: shown while an offered update is available or downloading, with its notes,
// the download's progress, "Later" and "Update & Restart" (or, after a failed install, the
// download page of the web site).
import { openUrl } from "../host/services";
import { buildInputs } from "../server/build";
import { Modal } from "../shell/Modal";
import { downloadPercent, siteHost, useUpdateStore } from "./store";
import { updateTexts } from "./strings";
import "./updates.css";

const t = updateTexts.dialog;

export function UpdateDialog() {
  const status = useUpdateStore((s) => s.status);
  const version = useUpdateStore((s) => s.latestVersion);
  const notes = useUpdateStore((s) => s.releaseNotes);
  const error = useUpdateStore((s) => s.error);
  const downloaded = useUpdateStore((s) => s.downloadedBytes);
  const total = useUpdateStore((s) => s.totalBytes);
  if (status !== "available" && status !== "downloading") return null;

  const { dismiss, installAndRelaunch } = useUpdateStore.getState();
  const downloading = status === "downloading";
  // An available offer with an error is one whose install failed: offer the web site instead.
  const installFailed = !downloading && error !== null;
  const percent = downloadPercent(downloaded, total);
  const later = () => {
    if (!downloading) dismiss();
  };

  return (
    <Modal title={t.caption} onClose={later} className="update-dialog">
      <p className="update-title">{t.title(version ?? "")}</p>
      <p className="ask-description">{downloading ? t.downloading : t.ready}</p>
      {!downloading && notes.trim() !== "" && (
        <section className="update-notes">
          <h3>{t.notesHeading}</h3>
          <p>{notes}</p>
        </section>
      )}
      {downloading && (
        <div className="update-progress">
          {percent === null ? (
            <>
              <div role="progressbar" aria-label={t.progressLabel} className="indeterminate">
                <span />
              </div>
              <span className="update-progress-text">{t.downloadingIndeterminate}</span>
            </>
          ) : (
            <>
              <div role="progressbar" aria-label={t.progressLabel} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
                <span style={{ width: `${percent}%` }} />
              </div>
              <span className="update-progress-text">{t.percent(percent)}</span>
            </>
          )}
        </div>
      )}
      {error !== null && (
        <p className="update-error" role="alert">
          {error}
        </p>
      )}
      <div className="ask-actions">
        <button type="button" onClick={later} disabled={downloading}>
          {t.later}
        </button>
        {installFailed ? (
          <button type="button" className="primary" onClick={() => void openUrl(buildInputs.downloadUrl).catch(() => undefined)}>
            {t.downloadFrom(siteHost())}
          </button>
        ) : (
          <button type="button" className="primary" onClick={() => void installAndRelaunch()} disabled={downloading}>
            {downloading ? t.installing : t.install}
          </button>
        )}
      </div>
    </Modal>
  );
}
