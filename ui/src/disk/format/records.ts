// The snapshot of one collection as the sync code holds it (from the server, from files or from a
// merge), the file set it is written to, and the warnings the writer and the reader report.
import type { ProtocolLabel } from "../../requests/model/protocol";

/** A JSON-like mapping: the request model's settings object. */
export type Settings = Record<string, unknown>;

export interface CollectionRecord {
  id: string;
  name: string;
  /** "" when none. */
  description: string;
  settings: Settings;
}

export interface FolderRecord {
  id: string;
  name: string;
  /** "" at the top of the collection. */
  parentId: string;
  order: number;
  settings: Settings;
}

export interface RequestRecord {
  id: string;
  name: string;
  /** "" at the top of the collection. */
  folderId: string;
  protocol: ProtocolLabel;
  method: string;
  url: string;
  order: number;
  body: string;
  /** Markdown. */
  docs: string;
  settings: Settings;
}

export interface EnvironmentVariable {
  key: string;
  /** Files never carry the value of a secret variable. */
  value: string;
  secret: boolean;
}

export interface EnvironmentRecord {
  id: string;
  name: string;
  isDefault: boolean;
  variables: EnvironmentVariable[];
}

export interface CollectionSnapshot {
  collection: CollectionRecord;
  folders: FolderRecord[];
  requests: RequestRecord[];
  environments: EnvironmentRecord[];
}

/** Relative path ("/" as separator) to file text, kept in code-unit order of the paths. */
export type FileSet = Record<string, string>;

export type SecretEntity = "collection" | "folder" | "request";

export type FormatWarning =
  | {
      kind: "secret-redacted";
      entity: SecretEntity;
      id: string;
      name: string;
      /** The settings path joined with ".", e.g. "http.auth.bearerToken". */
      field: string;
      /** The variable name written in place of the value. */
      variable: string;
    }
  | { kind: "invalid-file"; path: string; message: string }
  | { kind: "id-generated"; path: string; id: string }
  | { kind: "unknown-file"; path: string }
  /** A file a linked folder's listing would leave out. */
  | { kind: "not-listable"; path: string; reason: string }
  /** A folder that got no directory; its requests were written at the top. */
  | { kind: "folder-not-written"; id: string; name: string };

export type FormatWarningKind = FormatWarning["kind"];

/** Every file's `format`. */
export const formatTag = "quelvar.sync/1";
