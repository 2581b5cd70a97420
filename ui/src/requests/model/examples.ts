// Example responses saved with a request: the limits every source (importers, "Save as example")
// is held to, and saving them to the server.
import { create } from "@bufbuild/protobuf";
import type { Client } from "@connectrpc/connect";
import {
  RequestExampleSchema,
  type QuelvarService,
  type RequestExample,
} from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { utf8Length } from "../../support/utf8";

export const maxExamples = 20;
export const maxExampleBodyBytes = 1_048_576;
export const maxExampleNameLength = 200;

export interface ExampleHeader {
  name: string;
  value: string;
}

export interface ExampleResponse {
  name: string;
  statusCode: number;
  headers: ExampleHeader[];
  body: string;
  isDefault: boolean;
}

/** What a source hands in; anything may be missing or of the wrong type. */
export interface ExampleInput {
  name?: unknown;
  statusCode?: unknown;
  headers?: unknown;
  body?: unknown;
  isDefault?: unknown;
}

const httpToken = /^[A-Za-z0-9!#$%&'*+\-.^_`|~]+$/;

export function isExampleTooLarge(body: string): boolean {
  return utf8Length(body) > maxExampleBodyBytes;
}

function statusOf(value: unknown): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 100 && value <= 599 ? value : 200;
}

function headersOf(value: unknown): ExampleHeader[] {
  if (!Array.isArray(value)) return [];
  const out: ExampleHeader[] = [];
  for (const entry of value) {
    if (typeof entry !== "object" || entry === null) continue;
    const { name, value: raw } = entry as { name?: unknown; value?: unknown };
    const trimmed = typeof name === "string" ? name.trim() : "";
    if (!httpToken.test(trimmed)) continue;
    out.push({ name: trimmed, value: (typeof raw === "string" ? raw : "").replace(/[\r\n]+/g, " ") });
  }
  return out;
}

/** The examples a source may keep, in order; what breaks a limit is dropped with a warning. */
export function normalizeExamples(list: readonly ExampleInput[], source: string, warnings: string[]): ExampleResponse[] {
  const kept: ExampleResponse[] = [];
  let defaultTaken = false;
  for (const example of list) {
    if (kept.length === maxExamples) {
      warnings.push(`${source}: only the first ${maxExamples} example responses were kept.`);
      break;
    }
    const statusCode = statusOf(example.statusCode);
    const trimmed = typeof example.name === "string" ? example.name.trim() : "";
    const name = trimmed !== "" ? trimmed : `${statusCode} response`;
    const body = typeof example.body === "string" ? example.body : "";
    if (isExampleTooLarge(body)) {
      warnings.push(`${source}: example "${name}" is larger than 1 MB and was skipped.`);
      continue;
    }
    const isDefault = example.isDefault === true && !defaultTaken;
    if (isDefault) defaultTaken = true;
    kept.push({
      name: name.slice(0, maxExampleNameLength),
      statusCode,
      headers: headersOf(example.headers),
      body,
      isDefault,
    });
  }
  return kept;
}

// Headers that describe one transfer rather than the example's content.
const transferHeaders = new Set([
  "set-cookie",
  "content-length",
  "transfer-encoding",
  "connection",
  "content-encoding",
  "keep-alive",
  "date",
  "alt-svc",
]);

export interface ResponseLike {
  status: string;
  statusCode: number;
  headers: readonly ExampleHeader[];
  body: string | Uint8Array;
}

export function exampleFromResponse(response: ResponseLike, name = ""): ExampleResponse {
  const chosen = name.trim() || response.status.trim() || String(response.statusCode);
  const body = typeof response.body === "string" ? response.body : new TextDecoder().decode(response.body);
  return {
    name: chosen.slice(0, maxExampleNameLength),
    statusCode: response.statusCode,
    headers: response.headers
      .filter((header) => header.name.trim() !== "" && !transferHeaders.has(header.name.trim().toLowerCase()))
      .map((header) => ({ name: header.name, value: header.value })),
    body,
    isDefault: false,
  };
}

/** One SaveRequestExample per example, in order; resolves with the records the server kept. */
export async function saveExamples(
  client: Client<typeof QuelvarService>,
  requestId: string,
  list: readonly ExampleResponse[],
): Promise<RequestExample[]> {
  const saved: RequestExample[] = [];
  for (const [position, example] of list.entries()) {
    const answer = await client.saveRequestExample({
      example: create(RequestExampleSchema, {
        requestId,
        name: example.name,
        statusCode: example.statusCode,
        headers: example.headers.map((header) => ({ name: header.name, value: header.value })),
        body: example.body,
        isDefault: example.isDefault,
        sortOrder: position,
      }),
    });
    if (answer.example !== undefined) saved.push(answer.example);
  }
  return saved;
}
