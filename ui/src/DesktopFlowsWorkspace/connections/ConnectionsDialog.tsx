// "Saved connections": the workspace's connections listed by name with their kind, and the editor
// for a new or a chosen one; from a step it serves that step's kinds and picks what is saved.
import { useState } from "react";
import type { FlowConnection } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { Modal } from "../../CollectionsWorkspace/Modal";
import { connectionTexts } from "../strings";
import { ConnectionEditor } from "./ConnectionEditor";
import { isServerPlace, loadFailedText, useConnections, type Place } from "./data";
import { connectionEntry, connectionKinds, type ConnectionKind } from "./kinds";

export interface DialogProps {
  place: Place;
  /** The kinds a new connection may have; all of them from the toolbar. */
  kinds?: readonly ConnectionKind[];
  /** Opened from a step: straight into a new connection, picked once saved. */
  onPicked?(connection: FlowConnection): void;
  onClose(): void;
}

type Editing = { connection: FlowConnection | null } | null;

export function ConnectionsDialog({ place, kinds = connectionKinds, onPicked, onClose }: DialogProps) {
  const list = useConnections(place);
  const [editing, setEditing] = useState<Editing>(onPicked ? { connection: null } : null);
  const [note, setNote] = useState<string | null>(null);
  // The connection just saved stays marked in the list.
  const [picked, setPicked] = useState<string | null>(null);
  const server = isServerPlace(place);
  const done = (message: string, connection?: FlowConnection) => {
    if (connection && onPicked) {
      onPicked(connection);
      onClose();
      return;
    }
    setEditing(null);
    setNote(message);
    setPicked(connection?.id ?? null);
  };

  return (
    <Modal title={connectionTexts.dialogTitle} onClose={onClose} className="flows-dialog" wide>
      {!server ? (
        <p className="flows-note">{connectionTexts.needsServer}</p>
      ) : editing ? (
        <ConnectionEditor
          key={editing.connection?.id ?? "new"}
          place={place}
          kinds={kinds}
          editing={editing.connection}
          onSaved={(connection, message) => done(message, connection)}
          onDeleted={(message) => done(message)}
          onCancel={() => (onPicked ? onClose() : setEditing(null))}
        />
      ) : (
        <>
          <p className="ask-description">{connectionTexts.intro}</p>
          {note && (
            <p className="flows-success" role="status">
              {note}
            </p>
          )}
          {list.isError && <p className="flows-error">{loadFailedText(list.error)}</p>}
          {list.isSuccess && list.data.length === 0 && <p className="flows-empty">{connectionTexts.empty}</p>}
          {list.isSuccess && list.data.length > 0 && (
            <ul className="flows-connection-list" aria-label={connectionTexts.dialogTitle}>
              {list.data.map((connection) => (
                <li key={connection.id}>
                  <button
                    type="button"
                    className="flows-connection-entry"
                    aria-current={picked === connection.id ? "true" : undefined}
                    aria-label={connectionTexts.edit(connectionEntry(connection))}
                    onClick={() => setEditing({ connection })}
                  >
                    {connectionEntry(connection)}
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="flows-actions">
            <button type="button" onClick={onClose}>
              {connectionTexts.close}
            </button>
            <button type="button" className="primary" onClick={() => (setNote(null), setEditing({ connection: null }))}>
              {connectionTexts.newConnection}
            </button>
          </div>
        </>
      )}
    </Modal>
  );
}
