// The "Shortcuts" dialog: every key of the workspace with what it does, in the platform's words
// (Cmd on Apple platforms, else Ctrl); the active request's tabs for Alt 1 to 9.
import { useId, useRef } from "react";
import { useEscape } from "../shell/escape";
import { useFocusTrap } from "../shell/focus";
import { comboText, modShortcuts } from "./shortcuts";
import { shortcutTexts } from "./strings";

export function ShortcutsDialog({ cmd, tabs, onClose }: { cmd: boolean; tabs: readonly string[]; onClose(): void }) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useEscape(true, onClose);
  useFocusTrap(dialog);
  const rows: Array<[string, string]> = [
    ...modShortcuts.map((s): [string, string] => [comboText(cmd, s.combo), s.label]),
    ...(tabs.length > 0 ? tabs.slice(0, 9).map((tab, i): [string, string] => [`Alt ${i + 1}`, shortcutTexts.openTab(tab)]) : [[shortcutTexts.altDigits, shortcutTexts.openTabAny] as [string, string]]),
    ["?", shortcutTexts.help],
    ["Esc", shortcutTexts.escape],
  ];
  return (
    <div className="ask-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} className="ask-dialog collections-dialog shortcuts-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="shortcuts-head">
          <div>
            <p className="shortcuts-kicker">{shortcutTexts.kicker}</p>
            <h2 id={titleId}>{shortcutTexts.title}</h2>
          </div>
          <button type="button" className="icon" aria-label={shortcutTexts.close} title={shortcutTexts.close} onClick={onClose}>
            ×
          </button>
        </div>
        <dl className="shortcuts-list">
          {rows.map(([keys, label]) => (
            <div key={keys}>
              <dt>
                <kbd>{keys}</kbd>
              </dt>
              <dd>{label}</dd>
            </div>
          ))}
        </dl>
      </div>
    </div>
  );
}
