// The environment dialogs: creating an environment (in an existing or a new group), updating a
// group's name and variable pool, and the question before deleting an environment.
import { useState } from "react";
import type { Environment, EnvironmentGroup } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { Modal } from "../Modal";
import { environmentTexts as t } from "./strings";

function Kicker({ text }: { text: string }) {
  return <p className="dialog-kicker">{text}</p>;
}

export function CreateEnvironmentDialog({
  groups,
  preselectedGroupId,
  onCreate,
  onClose,
}: {
  groups: readonly EnvironmentGroup[];
  preselectedGroupId?: string;
  onCreate(name: string, groupName: string): void;
  onClose(): void;
}) {
  const sorted = [...groups].sort((a, b) => a.name.localeCompare(b.name));
  const [name, setName] = useState<string>(t.newEnvironment);
  const [mode, setMode] = useState<"existing" | "new">(sorted.length > 0 ? "existing" : "new");
  const [groupId, setGroupId] = useState(sorted.find((g) => g.id === preselectedGroupId)?.id ?? sorted[0]?.id ?? "");
  const [newGroup, setNewGroup] = useState("");
  const groupName = mode === "existing" ? (sorted.find((g) => g.id === groupId)?.name ?? "") : newGroup;
  const blocked = name.trim() === "" || groupName.trim() === "";
  return (
    <Modal title={t.createTitle} onClose={onClose}>
      <Kicker text={t.createKicker} />
      <form
        className="environment-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (blocked) return;
          onCreate(name.trim(), groupName.trim());
          onClose();
        }}
      >
        <label className="collections-field">
          <span>{t.name}</span>
          <input autoFocus value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <fieldset className="environment-group-choice">
          <label>
            <input type="radio" name="group-mode" checked={mode === "existing"} onChange={() => setMode("existing")} disabled={sorted.length === 0} /> {t.existingGroup}
          </label>
          <label>
            <input type="radio" name="group-mode" checked={mode === "new"} onChange={() => setMode("new")} /> {t.newGroup}
          </label>
        </fieldset>
        {mode === "existing" ? (
          <label className="collections-field">
            <span>{t.groupChoice}</span>
            <select value={groupId} onChange={(e) => setGroupId(e.target.value)}>
              {sorted.map((g) => (
                <option key={g.id} value={g.id}>
                  {g.name}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <label className="collections-field">
            <span>{t.newGroupName}</span>
            <input value={newGroup} placeholder={t.newGroupPlaceholder} onChange={(e) => setNewGroup(e.target.value)} />
          </label>
        )}
        <div className="ask-actions">
          <button type="button" onClick={onClose}>
            {t.cancel}
          </button>
          <button type="submit" className="primary" disabled={blocked}>
            {t.create}
          </button>
        </div>
      </form>
    </Modal>
  );
}

export function GroupDialog({ group, onSave, onClose }: { group: EnvironmentGroup; onSave(name: string, keys: string): Promise<boolean>; onClose(): void }) {
  const [name, setName] = useState(group.name);
  const [keys, setKeys] = useState(group.variableKeys.join("\n"));
  return (
    <Modal title={t.groupTitle} onClose={onClose}>
      <Kicker text={t.groupKicker} />
      <form
        className="environment-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (name.trim() === "") return;
          void onSave(name, keys).then((saved) => saved && onClose());
        }}
      >
        <label className="collections-field">
          <span>{t.name}</span>
          <input autoFocus value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="collections-field">
          <span>{t.variablePool}</span>
          <textarea rows={6} value={keys} placeholder={t.variablePoolPlaceholder} onChange={(e) => setKeys(e.target.value)} />
        </label>
        <p className="ask-description">{t.variablePoolHint}</p>
        <div className="ask-actions">
          <button type="button" onClick={onClose}>
            {t.cancel}
          </button>
          <button type="submit" className="primary" disabled={name.trim() === ""}>
            {t.saveGroup}
          </button>
        </div>
      </form>
    </Modal>
  );
}

export function DeleteEnvironmentDialog({ environment, groupName, onDelete, onClose }: { environment: Environment; groupName: string; onDelete(): void; onClose(): void }) {
  return (
    <Modal title={t.deleteTitle(environment.name)} onClose={onClose}>
      <Kicker text={t.deleteKicker} />
      <p className="ask-description">{t.deleteText(groupName)}</p>
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {t.cancel}
        </button>
        <button
          type="button"
          className="danger"
          autoFocus
          onClick={() => {
            onDelete();
            onClose();
          }}
        >
          {t.deleteConfirm}
        </button>
      </div>
    </Modal>
  );
}
