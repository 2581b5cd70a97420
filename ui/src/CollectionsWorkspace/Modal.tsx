// One modal frame for the workspace's dialogs: a backdrop that closes on a press outside, Escape
// through the shell's one stack, a title and the dialog's own content; and their one notes block.
import { useId, useRef, type ReactNode } from "react";
import { useEscape } from "../shell/escape";
import { useFocusTrap } from "../shell/focus";

export function Modal({
  title,
  onClose,
  children,
  wide = false,
  className = "collections-dialog",
}: {
  title: string;
  onClose(): void;
  children: ReactNode;
  wide?: boolean;
  /** The dialog's own class (other workspaces style theirs). */
  className?: string;
}) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(true, onClose);
  // Tab stays inside, as in every modal dialog.
  useFocusTrap(dialog);
  return (
    <div className="ask-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className={`ask-dialog ${className}${wide ? " wide" : ""}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

export interface Note {
  text: string;
  error: boolean;
}

/** What a list dialog says: the outcome of the last action, a failed load, or that it has nothing. */
export function DialogNotes({ note, failed, empty }: { note: Note | null; failed: string | null; empty: string | null }) {
  return (
    <>
      {note && (
        <p className={note.error ? "collections-error" : "collections-note"} role="status">
          {note.text}
        </p>
      )}
      {failed && <p className="collections-error">{failed}</p>}
      {empty && <p className="collections-empty">{empty}</p>}
    </>
  );
}
