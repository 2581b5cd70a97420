// The rename dialog of a tree item: "Rename" stays disabled while the trimmed name is blank.
import { useState } from "react";
import { Modal } from "./Modal";
import { renameTexts, type ItemKind } from "./strings";

export function RenameDialog({ kind, name, onRename, onClose }: { kind: ItemKind; name: string; onRename(name: string): void; onClose(): void }) {
  const [value, setValue] = useState(name);
  const blank = value.trim() === "";
  const submit = () => {
    if (blank) return;
    onRename(value.trim());
    onClose();
  };
  return (
    <Modal title={renameTexts.title(kind)} onClose={onClose}>
      <p className="ask-description">{renameTexts.description}</p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="collections-field">
          <span>{renameTexts.field}</span>
          <input autoFocus value={value} onChange={(event) => setValue(event.target.value)} />
        </label>
        <div className="ask-actions">
          <button type="button" onClick={onClose}>
            {renameTexts.cancel}
          </button>
          <button type="submit" className="primary" disabled={blank}>
            {renameTexts.confirm}
          </button>
        </div>
      </form>
    </Modal>
  );
}
