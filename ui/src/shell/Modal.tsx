// One modal frame for the workspaces' dialogs: a backdrop that closes on a press outside, Escape
// through the shell's one stack, Tab kept inside, a title (with a kicker and a close button when
// asked) and the dialog's own content.
import { useId, useRef, type ReactNode } from "react";
import { useEscape } from "./escape";
import { useFocusTrap } from "./focus";

export function Modal({
  title,
  onClose,
  children,
  className = "",
  kicker,
  closeLabel,
}: {
  title: string;
  onClose(): void;
  children: ReactNode;
  className?: string;
  /** A line above the title; with `closeLabel` the title row also gets a close button. */
  kicker?: string;
  closeLabel?: string;
}) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(true, onClose);
  // Tab stays inside, as in every modal dialog.
  useFocusTrap(dialog);
  return (
    <div className="ask-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className={`ask-dialog ${className}`.trim()} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        {kicker === undefined && closeLabel === undefined ? (
          <h2 id={titleId}>{title}</h2>
        ) : (
          <div className="modal-head">
            <div>
              {kicker !== undefined && <p className="modal-kicker">{kicker}</p>}
              <h2 id={titleId}>{title}</h2>
            </div>
            {closeLabel !== undefined && (
              <button type="button" className="icon" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
                ×
              </button>
            )}
          </div>
        )}
        {children}
      </div>
    </div>
  );
}
