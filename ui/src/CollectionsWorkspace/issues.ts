// The record of a failed server call: the issue it becomes, classified by the error's text into
// one of the known causes with its code and human message, else by the operation's own code.
import { userTextOf } from "../server/errors";
import { buildInputs } from "../server/build";
import { serverBaseUrl, withoutTrailingSlashes } from "../server/address";
import { issueTexts } from "./strings";

export interface Issue {
  code: string;
  numericCode: string;
  severity: "error" | "warning" | "info";
  source: string;
  title: string;
  detail: string;
  message: string;
}

export interface ConsoleEntry {
  at: string;
  level: "error" | "warning" | "info" | "success";
  source: string;
  message: string;
  detail: string;
}

export interface Classification {
  code: string;
  numericCode: string;
  message: string;
}

export interface ServerPlace {
  address: string;
  /** The address is the build's cloud server. */
  cloud: boolean;
  statusPage: string;
}

const numericCodes: Record<string, string> = {
  REQ_TREE_MOVE_REQUEST: "1.5.1",
  REQ_TREE_MOVE_FOLDER: "1.5.2",
  REQ_SAVE: "1.6.1",
  REQ_FOLDER_UPDATE: "1.7.1",
  REQ_HTTP_EXECUTE: "1.2.3",
};

/** By the error's text (any case); the first rule that holds wins. */
export function classify(text: string, code: string, place: ServerPlace): Classification {
  const lower = text.toLowerCase();
  const has = (...words: string[]) => words.some((word) => lower.includes(word));
  if (has("401", "unauthorized", "unauthenticated")) return { code: "AUTH_SESSION_REQUIRED", numericCode: "2.1.1", message: issueTexts.authSession };
  if (has("failed to fetch", "connection_refused", "econnrefused")) {
    const message = place.cloud ? issueTexts.cloudUnreachable(place.address, place.statusPage) : issueTexts.backendUnreachable(place.address);
    return { code: "BACKEND_CONNECTION_REFUSED", numericCode: "2.2.1", message };
  }
  if (has("permission_denied", "permission denied", "forbidden", "http 403")) {
    return { code: "PERMISSION_DENIED", numericCode: "2.1.2", message: issueTexts.permissionDenied };
  }
  if (lower.includes("duplicate key") && lower.includes("collections_org_name_key")) {
    return { code: "COLLECTION_NAME_ALREADY_EXISTS", numericCode: "1.3.1", message: issueTexts.duplicateName };
  }
  if (has("http 404", "unimplemented")) return { code: "QUELVAR_RPC_NOT_AVAILABLE", numericCode: "1.4.1", message: issueTexts.notAvailable };
  const own = code.toUpperCase().replace(/[^A-Z0-9]+/g, "_");
  return { code: own, numericCode: numericCodes[own] ?? "1.0.1", message: issueTexts.otherFailure };
}

export function currentServerPlace(): ServerPlace {
  const address = serverBaseUrl();
  return { address, cloud: address === withoutTrailingSlashes(buildInputs.cloudApiUrl), statusPage: buildInputs.statusPageUrl };
}

/** The error as text: its message (with a transport's status word) and the server's own detail. */
export function errorText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  const detail = userTextOf(error, "");
  return message.includes(detail) ? message : `${message} ${detail}`.trim();
}

export function issueOf(message: string, error: unknown, code: string, place: ServerPlace = currentServerPlace()): Issue {
  const detail = errorText(error);
  const found = classify(detail, code, place);
  return { ...found, severity: "error", source: issueTexts.issueSource, title: message, detail, message: found.message };
}
