// The records of an import: the program's own collection export, which every reader produces, and
// the import result that the import dialog previews and saves.

export const collectionExportKind = "movrane.quelvar.collection";

/** A file, or a downloaded link, may hold at most this many bytes of UTF-8 text (20 MB). */
export const maxImportBytes = 20 * 1_048_576;

export interface ExportExampleHeader {
  name: string;
  value: string;
}

export interface ExportExample {
  name: string;
  statusCode: number;
  headers: ExportExampleHeader[];
  body: string;
  isDefault: boolean;
}

export interface ExportFolder {
  id: string;
  name: string;
  /** "" at the top of the collection. */
  parentId: string;
  sortOrder: number;
  settingsJson: string;
}

export interface ExportRequest {
  name: string;
  folderId: string;
  sortOrder: number;
  method: string;
  /** The server enum name, such as "REQUEST_PROTOCOL_HTTP". */
  protocol: string;
  url: string;
  body: string;
  docsMarkdown: string;
  settingsJson: string;
  examples?: ExportExample[];
}

export interface ExportVariable {
  key: string;
  value: string;
  isSecret: boolean;
}

export interface ExportEnvironment {
  name: string;
  group?: string;
  variables: ExportVariable[];
}

export interface CollectionExport {
  kind: typeof collectionExportKind;
  version: 1;
  exportedAt: string;
  collection: { name: string; description: string; settingsJson: string };
  folders: ExportFolder[];
  requests: ExportRequest[];
  environments?: ExportEnvironment[];
}

export type CollectionFormat =
  | "quelvar"
  | "postman"
  | "insomnia"
  | "thunder"
  | "hoppscotch"
  | "bruno"
  | "har"
  | "openapi"
  | "http"
  | "curl";

export type EnvironmentFormat = "postman-environment" | "thunder-environment" | "hoppscotch-environment";

export type ImportFormat = CollectionFormat | EnvironmentFormat;

/** How scripts written for other tools are treated after the import. */
export type ScriptMode = "convert" | "keep" | "skip";

export interface HarOptions {
  keepDuplicates: boolean;
  keepCredentials: boolean;
}

/** What a HAR import keeps so that its options can be changed and the import redone. */
export interface HarSource {
  value: unknown;
  fileName: string;
  options: HarOptions;
}

export interface CollectionImport {
  kind: "collection";
  format: CollectionFormat;
  payload: CollectionExport;
  /** One sentence per item that did not come over as it was; no repeats. */
  warnings: string[];
  scriptCount: number;
  environments?: ExportEnvironment[];
  /** Filled in by the script converter, when it runs. */
  scripts?: { mode: ScriptMode; report: unknown; original: CollectionExport };
  har?: HarSource;
}

export interface EnvironmentImport {
  kind: "environment";
  format: EnvironmentFormat;
  environment: ExportEnvironment;
  environments: ExportEnvironment[];
}

export type ImportResult = CollectionImport | EnvironmentImport;

export interface ImportOptions {
  scripts?: ScriptMode;
  har?: Partial<HarOptions>;
  /** The import's time, written as `exportedAt` of foreign formats; now by default. */
  now?: Date;
}

/** Every import failure: its message is the sentence shown to the user. */
export class ImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportError";
  }
}
