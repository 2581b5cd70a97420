// One modal frame for the workspaces' dialogs: a backdrop that closes on a press outside, Escape
// through the shell's one stack, Tab kept inside, a title and the dialog's own content.
import { useId, useRef, type ReactNode } from "react";
import { useEscape } from "./escape";
import { useFocusTrap } from "./focus";

export function Modal({ title, onClose, children, className = "" }: { title: string; onClose(): void; children: ReactNode; className?: string }) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(true, onClose);
  // Tab stays inside, as in every modal dialog.
  useFocusTrap(dialog);
  return (
    <div className="ask-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className={`ask-dialog ${className}`.trim()} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}
