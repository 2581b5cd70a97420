// The one notice of a diagram (or of the home page): informational, a conflict with its Reload,
// or an error; the user dismisses it.
import type { Notice } from "./saving";
import { setNotice, useDiagramsStore } from "./store";
import { editorTexts } from "./strings";

export function NoticeBar({ noticeKey, onReload }: { noticeKey: string; onReload?: () => void }) {
  const notice: Notice | undefined = useDiagramsStore((s) => s.notices[noticeKey]);
  if (!notice) return null;
  return (
    <div className="diagram-notice" data-tone={notice.tone} role={notice.tone === "info" ? "status" : "alert"}>
      <div className="diagram-notice-text">
        <p>{notice.text}</p>
        {notice.details && notice.details.length > 0 && (
          <ul>
            {notice.details.map((line, index) => (
              <li key={index}>{line}</li>
            ))}
          </ul>
        )}
      </div>
      {notice.tone === "conflict" && onReload && (
        <button type="button" className="primary" onClick={onReload}>
          {editorTexts.reload}
        </button>
      )}
      <button type="button" onClick={() => setNotice(noticeKey, null)}>
        {editorTexts.dismiss}
      </button>
    </div>
  );
}

/** An informational line never hides a conflict or an error that is still up. */
export function inform(noticeKey: string, text: string): void {
  const current = useDiagramsStore.getState().notices[noticeKey];
  if (current && current.tone !== "info") return;
  setNotice(noticeKey, { tone: "info", text });
}
