// The keyboard shortcuts list, a dialog that Escape closes.
import { useRef } from "react";
import { useEscape } from "../../shell/escape";
import { useFocusTrap } from "../../shell/focus";
import { editorTexts, shortcutRows } from "./strings";

export function Shortcuts({ onClose }: { onClose: () => void }) {
  const dialog = useRef<HTMLDivElement>(null);
  useFocusTrap(dialog);
  useEscape(true, onClose);
  return (
    <div className="ask-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialog} className="ask-dialog flows-shortcuts" role="dialog" aria-modal="true" aria-labelledby="flows-shortcuts-title">
        <h2 id="flows-shortcuts-title">{editorTexts.shortcutsTitle}</h2>
        <table>
          <tbody>
            {shortcutRows.map(([keys, action]) => (
              <tr key={keys}>
                <th scope="row"><kbd>{keys}</kbd></th>
                <td>{action}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div className="ask-actions">
          <button type="button" className="primary" autoFocus onClick={onClose}>{editorTexts.close}</button>
        </div>
      </div>
    </div>
  );
}
