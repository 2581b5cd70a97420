// The records of contract checks: the contract settings a collection keeps, the outcome of one
// check and the change report between two versions of a document.

export type JsonObject = Record<string, unknown>;

export interface ContractSettings {
  enabled: boolean;
  /** Where the document came from, shown to the user. */
  source: string;
  /** The stored, response-only document. */
  spec: JsonObject;
  /** ISO time of attaching. */
  savedAt?: string;
}

export interface ContractTestResult {
  name: string;
  passed: boolean;
  expected: string;
  actual: string;
  detail?: string;
}

export type CheckOutcome = { unmatched: { method: string; path: string; message: string } } | { test: ContractTestResult };

export interface CheckRequest {
  method: string;
  url: string;
}

export interface CheckResponse {
  statusCode: number;
  headers: ReadonlyArray<{ name: string; value: string }>;
  body: string;
  truncated: boolean;
}

export type Severity = "breaking" | "warning" | "info";

export interface Change {
  severity: Severity;
  rule: string;
  /** "{METHOD} {path}" */
  operation: string;
  location: string;
  message: string;
}

export interface ChangeReport {
  before: { title: string; version: string };
  after: { title: string; version: string };
  changes: Change[];
  summary: { breaking: number; warning: number; info: number };
}
