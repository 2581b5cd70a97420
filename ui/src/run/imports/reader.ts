// What a reader is given and gives back; the pipeline turns a reader's answer into the import
// result (counting scripts, removing repeated warnings).
import type { CollectionExport, ExportEnvironment, HarSource, ImportOptions } from "./records";

export interface ReadContext {
  /** The file name, or "The file" when there is none: the subject of messages. */
  file: string;
  /** The file name as given, possibly empty. */
  fileName: string;
  options: ImportOptions;
  now: Date;
}

export interface CollectionRead {
  payload: CollectionExport;
  warnings: string[];
  environments?: ExportEnvironment[];
  har?: HarSource;
}

export interface EnvironmentRead {
  environments: ExportEnvironment[];
}

export type CollectionReader = (value: unknown, context: ReadContext) => CollectionRead;
export type EnvironmentReader = (value: unknown, context: ReadContext) => EnvironmentRead;
