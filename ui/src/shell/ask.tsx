// ask(): a modal confirmation in its own root over the page, resolving to the user's answer.
// The confirm button takes the focus, Tab stays inside the dialog; on closing, the focus goes
// back where it was.
import { useLayoutEffect, useRef } from "react";
import { pushEscape } from "./escape";
import { useFocusTrap } from "./focus";
import { openOverlay } from "./overlay";
import { texts } from "./strings";

export interface AskOptions {
  title?: string;
  /** A second paragraph under the message. */
  description?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  /** Only the confirm button: a message to acknowledge. */
  notice?: boolean;
}

function AskDialog({ message, options, done }: { message: string; options: AskOptions; done: (answer: boolean) => void }) {
  const confirm = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useFocusTrap(dialog);
  // At commit: from the moment the dialog is on screen it has the focus and owns Escape.
  useLayoutEffect(() => {
    confirm.current?.focus();
    return pushEscape(() => done(options.notice === true));
  }, [done, options.notice]);
  return (
    <div className="ask-backdrop" onMouseDown={(e) => e.target === e.currentTarget && done(options.notice === true)}>
      <div ref={dialog} className="ask-dialog" role="alertdialog" aria-modal="true" aria-labelledby={options.title ? "ask-title" : "ask-message"} aria-describedby={options.title ? "ask-message" : undefined}>
        {options.title && <h2 id="ask-title">{options.title}</h2>}
        <p id="ask-message">{message}</p>
        {options.description && <p className="ask-description">{options.description}</p>}
        <div className="ask-actions">
          {!options.notice && (
            <button type="button" onClick={() => done(false)}>
              {options.cancelLabel ?? texts.cancel}
            </button>
          )}
          <button ref={confirm} type="button" className={options.danger ? "danger" : "primary"} onClick={() => done(true)}>
            {options.confirmLabel ?? texts.ok}
          </button>
        </div>
      </div>
    </div>
  );
}

export function ask(message: string, options: AskOptions = {}): Promise<boolean> {
  return new Promise((resolve) => {
    let close = () => {};
    const done = (answer: boolean) => {
      close();
      resolve(answer);
    };
    close = openOverlay("ask-root", <AskDialog message={message} options={options} done={done} />);
  });
}
