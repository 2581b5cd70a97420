// Helpers the importer tests share: the message of a failed import, and the settings of an
// imported request or scope read back through the model.
import { expect } from "vitest";
import { readRequestSettings, readScopeSettings, type RequestSettings, type ScopeSettings } from "../../requests/model";
import { importFile } from "./pipeline";
import { ImportError, type CollectionImport, type ExportRequest, type ImportOptions } from "./records";

export const importTime = new Date("2026-03-01T12:00:00.000Z");

/** The message of the ImportError that `run` throws; fails the test when it throws none or another error. */
export function failureOf(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(ImportError);
    return (error as Error).message;
  }
  throw new Error("expected the import to fail");
}

/** A collection import at the fixed test time. */
export function importCollection(text: string, fileName = "", options: ImportOptions = {}): CollectionImport {
  const result = importFile(text, fileName, undefined, { now: importTime, ...options });
  expect(result.kind).toBe("collection");
  return result as CollectionImport;
}

export function settingsOf(request: ExportRequest): RequestSettings {
  return readRequestSettings(request.settingsJson);
}

export function scopeOf(settingsJson: string): ScopeSettings {
  return readScopeSettings(settingsJson);
}

/** Header rows as "Key: value" lines, disabled ones marked, for compact comparisons. */
export function headerLines(request: ExportRequest): string[] {
  return settingsOf(request).http.headers.map((row) => `${row.enabled ? "" : "// "}${row.key}: ${row.value}`);
}

export function requestNamed(result: CollectionImport, name: string): ExportRequest {
  const request = result.payload.requests.find((entry) => entry.name === name);
  if (request === undefined) throw new Error(`no request named ${name}`);
  return request;
}
