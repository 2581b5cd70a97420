// The "Shortcuts" dialog: every key of the workspace with what it does, in the platform's words
// (Cmd on Apple platforms, else Ctrl); the active request's tabs for Alt 1 to 9.
import { Modal } from "./Modal";
import { comboText, modShortcuts } from "./shortcuts";
import { shortcutTexts } from "./strings";

export function ShortcutsDialog({ cmd, tabs, onClose }: { cmd: boolean; tabs: readonly string[]; onClose(): void }) {
  const rows: Array<[string, string]> = [
    ...modShortcuts.map((s): [string, string] => [comboText(cmd, s.combo), s.label]),
    ...(tabs.length > 0 ? tabs.slice(0, 9).map((tab, i): [string, string] => [`Alt ${i + 1}`, shortcutTexts.openTab(tab)]) : [[shortcutTexts.altDigits, shortcutTexts.openTabAny] as [string, string]]),
    ["?", shortcutTexts.help],
    ["Esc", shortcutTexts.escape],
  ];
  return (
    <Modal kicker={shortcutTexts.kicker} title={shortcutTexts.title} closeLabel={shortcutTexts.close} className="collections-dialog shortcuts-dialog" onClose={onClose}>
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
    </Modal>
  );
}
