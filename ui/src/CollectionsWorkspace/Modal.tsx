// The workspace's dialogs in the shell's modal frame, with the workspace's own look; and their one
// notes block.
import type { ReactNode } from "react";
import { Modal as ShellModal } from "../shell/Modal";

export function Modal({
  title,
  onClose,
  children,
  wide = false,
  className = "collections-dialog",
  kicker,
  closeLabel,
}: {
  title: string;
  onClose(): void;
  children: ReactNode;
  wide?: boolean;
  kicker?: string;
  closeLabel?: string;
  /** The dialog's own class (other workspaces style theirs). */
  className?: string;
}) {
  return (
    <ShellModal title={title} onClose={onClose} className={`${className}${wide ? " wide" : ""}`} kicker={kicker} closeLabel={closeLabel}>
      {children}
    </ShellModal>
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
