// The run as the server's Runs history keeps it: the summary's counts and the results as JSON
// within 4 MiB, first without response bodies, then with each result cut to its essentials.
import type { RunSummary } from "../runner/runList";
import type { RequestRunResult } from "../step/types";

export const maxResultsBytes = 4 * 1024 * 1024;
const bodyLimit = 2000;

export interface RunRecordFields {
  organizationId: string;
  workspaceId: string;
  collectionId: string;
  folderId?: string;
  kind?: string;
  suiteId?: string;
  suiteName?: string;
  batchId?: string;
}

export interface RunRecord {
  organizationId: string;
  workspaceId: string;
  collectionId: string;
  folderId: string;
  target: string;
  environmentName: string;
  source: string;
  iterations: number;
  total: number;
  passed: number;
  failed: number;
  errors: number;
  testsPassed: number;
  testsFailed: number;
  durationMs: bigint;
  stoppedEarly: boolean;
  branch: string;
  commitSha: string;
  ciUrl: string;
  clientVersion: string;
  resultsJson: string;
  kind: string;
  suiteId: string;
  suiteName: string;
  batchId: string;
}

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

function withoutResponse(r: RequestRunResult, keepBody: boolean): Record<string, unknown> {
  const { response, requestHeaders: _sent, ...rest } = r;
  void _sent;
  const out: Record<string, unknown> = { ...rest };
  if (keepBody && r.status !== "passed" && response && response.body !== "") {
    out.responseBody = response.body.length > bodyLimit ? `${response.body.slice(0, bodyLimit)}…` : response.body;
  }
  return out;
}

function essentials(r: RequestRunResult): Record<string, unknown> {
  const { requestId, path, method, status, statusCode, durationMs, iteration, tests, error } = r;
  return { requestId, path, method, status, statusCode, durationMs, iteration, tests, ...(error ? { error } : {}) };
}

export function resultsJson(results: readonly RequestRunResult[]): string {
  const full = JSON.stringify(results.map((r) => withoutResponse(r, true)));
  if (utf8Bytes(full) <= maxResultsBytes) return full;
  const bare = JSON.stringify(results.map((r) => withoutResponse(r, false)));
  if (utf8Bytes(bare) <= maxResultsBytes) return bare;
  return JSON.stringify(results.map(essentials));
}

export function runRecord(summary: RunSummary, fields: RunRecordFields): RunRecord {
  return {
    organizationId: fields.organizationId,
    workspaceId: fields.workspaceId,
    collectionId: fields.collectionId,
    folderId: fields.folderId ?? "",
    target: summary.target,
    environmentName: summary.environment,
    source: "app",
    iterations: summary.iterations,
    total: summary.total,
    passed: summary.passed,
    failed: summary.failed,
    errors: summary.errors,
    testsPassed: summary.tests.passed,
    testsFailed: summary.tests.failed,
    durationMs: BigInt(Math.round(summary.durationMs)),
    stoppedEarly: summary.stoppedEarly,
    branch: "",
    commitSha: "",
    ciUrl: "",
    clientVersion: "quelvar-app",
    resultsJson: resultsJson(summary.results),
    kind: fields.kind ?? "collection",
    suiteId: fields.suiteId ?? "",
    suiteName: fields.suiteName ?? "",
    batchId: fields.batchId ?? "",
  };
}
