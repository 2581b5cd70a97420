// The kinds of saved connections (kinds.json) as the editor uses them: lookups by kind and step
// family, the list entry of a connection, when a connection may be saved and what is sent.
import table from "./kinds.json";
import type { FlowConnection } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";

export type FieldType = "text" | "secret" | "toggle" | "tls" | "auth" | "sasl";
export type Family =
  | "sql" | "mongodb" | "redis" | "elasticsearch" | "dynamodb" | "cassandra" | "neo4j"
  | "notification" | "rest" | "websocket" | "kafka" | "mqtt" | "rabbitmq" | "nats";

export interface KindField {
  key: string;
  label: string;
  type: FieldType;
  required?: boolean;
  placeholder?: string;
}

export interface ConnectionKind {
  kind: string;
  label: string;
  serves: Family;
  fields: readonly KindField[];
}

export const connectionKinds = table.kinds as readonly ConnectionKind[];

const byKind = new Map(connectionKinds.map((k) => [k.kind, k]));

export function kindOf(kind: string): ConnectionKind | undefined {
  return byKind.get(kind);
}

/** The kinds that serve a step family, in table order. */
export function kindsServing(family: Family): ConnectionKind[] {
  return connectionKinds.filter((k) => k.serves === family);
}

/** "{name} ({kind label})"; a kind the table does not know shows its own text. */
export function connectionEntry(connection: Pick<FlowConnection, "name" | "kind">): string {
  return `${connection.name} (${kindOf(connection.kind)?.label ?? connection.kind})`;
}

/** By name, any case; ties keep the server's order. Lower-cased first: not every engine honours collator options. */
export function sortedConnections<T extends Pick<FlowConnection, "name">>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => a.name.toLowerCase().localeCompare(b.name.toLowerCase()));
}

export const maxNameLength = 100;

export interface Draft {
  /** Empty for a new connection. */
  id: string;
  name: string;
  kind: string;
  values: Record<string, string>;
}

/**
 * Whether "Add connection" / "Save connection" is enabled: a name and every required field. A
 * stored secret is never shown, so when editing, a required secret the server holds counts as
 * filled (`stored`: the saved connection's setting keys).
 */
export function maySave(draft: Draft, stored: ReadonlySet<string> = new Set()): boolean {
  if (draft.name.trim() === "") return false;
  const kind = kindOf(draft.kind);
  if (!kind) return false;
  return kind.fields.every((field) => {
    if (!field.required) return true;
    if ((draft.values[field.key] ?? "").trim() !== "") return true;
    return field.type === "secret" && draft.id !== "" && stored.has(field.key);
  });
}

/**
 * The settings to send: filled fields only; a secret left empty is left out, so the server keeps
 * it. Settings the server keeps beside the kind's fields (the signed-in Gmail address) stay.
 */
export function settingsToSend(draft: Draft, stored: Readonly<Record<string, string>> = {}): Record<string, string> {
  const kind = kindOf(draft.kind);
  const fields = new Set(kind?.fields.map((f) => f.key));
  const settings: Record<string, string> = Object.fromEntries(Object.entries(stored).filter(([key, value]) => !fields.has(key) && value !== ""));
  for (const field of kind?.fields ?? []) {
    const value = draft.values[field.key] ?? "";
    if (field.type === "toggle") {
      if (value === "true") settings[field.key] = "true";
    } else if (field.type === "secret") {
      if (value !== "") settings[field.key] = value;
    } else if (value.trim() !== "") settings[field.key] = value.trim();
  }
  return settings;
}

/** The editor's values of a saved connection: secrets start empty ("Unchanged"). */
export function draftOf(connection: FlowConnection): Draft {
  const kind = kindOf(connection.kind);
  const values: Record<string, string> = {};
  for (const field of kind?.fields ?? []) {
    if (field.type !== "secret") values[field.key] = connection.settings[field.key] ?? "";
  }
  return { id: connection.id, name: connection.name, kind: connection.kind, values };
}
