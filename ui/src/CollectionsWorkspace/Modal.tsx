// One modal frame for the workspace's dialogs: a backdrop that closes on a press outside, Escape
// through the shell's one stack, a title and the dialog's own content.
import { useId, type ReactNode } from "react";
import { useEscape } from "../shell/escape";

export function Modal({ title, onClose, children, wide = false }: { title: string; onClose(): void; children: ReactNode; wide?: boolean }) {
  const titleId = useId();
  useEscape(true, onClose);
  return (
    <div className="ask-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className={`ask-dialog collections-dialog${wide ? " wide" : ""}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}
