// The editor of one saved connection: its kind, name and the kind's fields, the cloud note, the
// Gmail SMTP shortcut and the Google sign-in; saving is enabled only when the connection is whole.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useId, useMemo, useRef, useState } from "react";
import type { FlowConnection } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { openExternal } from "../../host/services";
import { ask } from "../../shell/ask";
import { isCloudServer } from "../model/cloud";
import { connectionTexts, gmailTexts, optionTexts } from "../strings";
import { connectionKeys, deleteConnection, saveConnection, useGmailSetup, type Place } from "./data";
import { startGmailAttempt } from "./gmail";
import { connectionKinds, draftOf, kindOf, maxNameLength, maySave, type ConnectionKind, type Draft, type KindField } from "./kinds";

export interface EditorProps {
  place: Place;
  /** The kinds offered for a new connection (the first is chosen). */
  kinds: readonly ConnectionKind[];
  /** The saved connection being edited, or null for a new one. */
  editing: FlowConnection | null;
  onSaved(connection: FlowConnection, message: string): void;
  onDeleted(message: string): void;
  onCancel(): void;
}

const newDraft = (kind: string): Draft => ({ id: "", name: "", kind, values: {} });

function FieldInput({ field, value, editing, onChange }: { field: KindField; value: string; editing: boolean; onChange(value: string): void }) {
  const id = useId();
  if (field.type === "toggle") {
    return (
      <label className="flows-field flows-toggle">
        <input type="checkbox" checked={value === "true"} onChange={(event) => onChange(event.target.checked ? "true" : "")} />
        <span>{field.label}</span>
      </label>
    );
  }
  const options = field.type === "tls" || field.type === "auth" || field.type === "sasl" ? optionTexts[field.type] : null;
  return (
    <div className="flows-field">
      <label htmlFor={id}>
        {field.label}
        {field.required ? " *" : ""}
      </label>
      {options ? (
        <select id={id} value={value} onChange={(event) => onChange(event.target.value)}>
          {options.map(([option, label]) => (
            <option key={option} value={option}>
              {label}
            </option>
          ))}
        </select>
      ) : (
        <input
          id={id}
          type={field.type === "secret" ? "password" : "text"}
          autoComplete={field.type === "secret" ? "new-password" : "off"}
          placeholder={field.type === "secret" && editing ? connectionTexts.unchanged : field.placeholder}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </div>
  );
}

type Note = { text: string; error: boolean } | null;

function GmailSignIn({ place, draft, editing, onConnected }: { place: Place; draft: Draft; editing: FlowConnection | null; onConnected(connection: FlowConnection, message: string): void }) {
  const client = useQueryClient();
  const setup = useGmailSetup(place, true);
  const [clientId, setClientId] = useState(editing?.settings.clientId ?? "");
  const [clientSecret, setClientSecret] = useState("");
  const [note, setNote] = useState<Note>(null);
  const [waiting, setWaiting] = useState(false);
  const stop = useRef<(() => void) | null>(null);
  // Closing the editor ends the attempt.
  useEffect(() => () => stop.current?.(), []);
  if (!setup.data) return null;
  const { available, serverClient, ownClient, redirectUri } = setup.data;
  if (!available) return <p className="flows-note">{gmailTexts.unavailable}</p>;
  const ownFields = !serverClient || ownClient;
  const savedClient = editing !== null && clientId.trim() !== "" && clientId.trim() === (editing.settings.clientId ?? "");

  const begin = () => {
    if (draft.name.trim() === "") {
      setNote({ text: gmailTexts.nameFirst, error: true });
      return;
    }
    const id = ownFields ? clientId.trim() : "";
    if ((!serverClient && id === "") || (id !== "" && clientSecret === "" && !savedClient)) {
      setNote({ text: gmailTexts.clientNeeded, error: true });
      return;
    }
    // A newer attempt ends the one before it.
    stop.current?.();
    setWaiting(true);
    setNote({ text: gmailTexts.waiting, error: false });
    stop.current = startGmailAttempt(place, { name: draft.name.trim(), connectionId: draft.id, clientId: id, clientSecret: id !== "" ? clientSecret : "" }, openExternal, (end) => {
      stop.current = null;
      setWaiting(false);
      if (end.kind === "connected") {
        void client.invalidateQueries({ queryKey: connectionKeys.list(place) });
        onConnected(end.connection, gmailTexts.connected(end.email));
      }
      else setNote({ text: end.text, error: true });
    });
  };
  const halt = () => {
    stop.current?.();
    stop.current = null;
    setWaiting(false);
    setNote({ text: gmailTexts.stopped, error: false });
  };

  return (
    <div className="flows-gmail">
      {ownFields && (
        <>
          <p className="flows-note">{serverClient ? gmailTexts.ownClientOptional : gmailTexts.ownClientRequired}</p>
          <div className="flows-field">
            <label>
              {gmailTexts.clientId}
              <input type="text" value={clientId} onChange={(event) => setClientId(event.target.value)} />
            </label>
          </div>
          <div className="flows-field">
            <label>
              {gmailTexts.clientSecret}
              <input type="password" autoComplete="new-password" placeholder={savedClient ? gmailTexts.keepSecret : undefined} value={clientSecret} onChange={(event) => setClientSecret(event.target.value)} />
            </label>
          </div>
          {redirectUri !== "" && (
            <p className="flows-note">
              {gmailTexts.redirect} <code>{redirectUri}</code>
            </p>
          )}
        </>
      )}
      <div className="flows-actions">
        <button type="button" className="primary" onClick={begin}>
          {gmailTexts.signIn}
        </button>
        {waiting && (
          <button type="button" onClick={halt}>
            {gmailTexts.stop}
          </button>
        )}
      </div>
      {note && (
        <p className={note.error ? "flows-error" : "flows-note"} role="status">
          {note.text}
        </p>
      )}
    </div>
  );
}

export function ConnectionEditor({ place, kinds, editing, onSaved, onDeleted, onCancel }: EditorProps) {
  const client = useQueryClient();
  const [draft, setDraft] = useState<Draft>(() => (editing ? draftOf(editing) : newDraft(kinds[0]?.kind ?? connectionKinds[0].kind)));
  const [gmailNote, setGmailNote] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const stored = useMemo(() => new Set(Object.keys(editing?.settings ?? {})), [editing]);
  const kind = kindOf(draft.kind);
  const set = (key: string, value: string) => setDraft((d) => ({ ...d, values: { ...d.values, [key]: value } }));
  const nameId = useId();
  const kindId = useId();

  const submit = async () => {
    if (!maySave(draft, stored) || busy) return;
    setBusy(true);
    setError(null);
    try {
      const saved = await saveConnection(client, place, draft, editing?.settings ?? {});
      onSaved(saved, connectionTexts.saved(saved.name));
    } catch (failure) {
      setError((failure as Error).message);
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    if (!editing) return;
    const sure = await ask(connectionTexts.deleteQuestion, { title: connectionTexts.deleteTitle(editing.name), confirmLabel: connectionTexts.delete, cancelLabel: connectionTexts.deleteNo, danger: true });
    if (!sure) return;
    try {
      await deleteConnection(client, place, editing.id);
      onDeleted(connectionTexts.deleted(editing.name));
    } catch (failure) {
      setError((failure as Error).message);
    }
  };
  const gmailSmtp = () => {
    setDraft((d) => ({ ...d, values: { ...d.values, host: "smtp.gmail.com", port: "587", tls: "starttls" } }));
    setGmailNote(true);
  };

  return (
    <form
      className="flows-connection-editor"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h3>{editing ? connectionTexts.editConnection : connectionTexts.newConnection}</h3>
      <div className="flows-field">
        <label htmlFor={kindId}>{connectionTexts.kind}</label>
        {/* A saved connection keeps its kind. */}
        <select id={kindId} value={draft.kind} disabled={editing !== null} onChange={(event) => setDraft({ ...draft, kind: event.target.value, values: {} })}>
          {(editing ? [{ kind: draft.kind, label: kind?.label ?? draft.kind }] : kinds).map((k) => (
            <option key={k.kind} value={k.kind}>
              {k.label}
            </option>
          ))}
        </select>
      </div>
      <div className="flows-field">
        <label htmlFor={nameId}>{connectionTexts.name} *</label>
        <input id={nameId} autoFocus maxLength={maxNameLength} value={draft.name} onChange={(event) => setDraft({ ...draft, name: event.target.value })} />
      </div>
      {isCloudServer() && <p className="flows-note">{connectionTexts.cloudNote}</p>}
      {draft.kind === "smtp" && (
        <div className="flows-actions flows-shortcut">
          <button type="button" onClick={gmailSmtp}>
            {connectionTexts.gmailShortcut}
          </button>
        </div>
      )}
      {draft.kind === "smtp" && gmailNote && <p className="flows-note">{connectionTexts.gmailNote}</p>}
      {(draft.kind !== "gmailapi" || editing) && kind?.fields.map((field) => (
        <FieldInput key={`${draft.kind}:${field.key}`} field={field} value={draft.values[field.key] ?? ""} editing={editing !== null} onChange={(value) => set(field.key, value)} />
      ))}
      {draft.kind === "gmailapi" && <GmailSignIn place={place} draft={draft} editing={editing} onConnected={onSaved} />}
      {error && (
        <p className="flows-error" role="alert">
          {error}
        </p>
      )}
      <div className="flows-actions">
        {editing && (
          <button type="button" className="danger flows-delete" onClick={() => void remove()}>
            {connectionTexts.delete}
          </button>
        )}
        <button type="button" onClick={onCancel}>
          {connectionTexts.cancel}
        </button>
        {/* A new Gmail connection is made by the Google sign-in. */}
        {(draft.kind !== "gmailapi" || editing) && (
          <button type="submit" className="primary" disabled={!maySave(draft, stored) || busy}>
            {editing ? connectionTexts.save : connectionTexts.add}
          </button>
        )}
      </div>
    </form>
  );
}
