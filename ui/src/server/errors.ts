// What a failed server call means to a view: the sentence to show, the product's error code, the
// status name and, for a save conflict, the record as the server now stores it.
import { Code, ConnectError } from "@connectrpc/connect";
import { codeToString } from "@connectrpc/connect/protocol-connect";
import type { DescMessage, MessageShape } from "@bufbuild/protobuf";
import { ErrorDetailSchema, type ErrorDetail } from "../gen/movrane/errors/v1/errors_pb.js";

export const unexpectedErrorText = "Unexpected error.";
/** The product code of a stale save; the error carries the stored record. */
export const conflictCode = "2.1.4";

function errorDetail(error: ConnectError): ErrorDetail | undefined {
  try {
    return error.findDetails(ErrorDetailSchema)[0];
  } catch {
    return undefined;
  }
}

export function userTextOf(error: unknown, fallback: string = unexpectedErrorText): string {
  if (error instanceof ConnectError) {
    const detail = errorDetail(error);
    if (detail && detail.msg !== "") return detail.msg;
    return error.rawMessage !== "" ? error.rawMessage : fallback;
  }
  if (error instanceof Error) return error.message !== "" ? error.message : fallback;
  if (typeof error === "string" && error !== "") return error;
  return fallback;
}

export function productCodeOf(error: unknown): string {
  if (!(error instanceof ConnectError)) return "";
  const detail = errorDetail(error);
  if (detail && detail.code !== "") return detail.code;
  // Headers look names up in any case.
  return error.metadata.get("movrane-error-code")?.trim() ?? "";
}

export function statusNameOf(error: unknown): string {
  if (!(error instanceof ConnectError)) return "";
  const detail = errorDetail(error);
  if (detail && detail.grpcStatus !== "") return detail.grpcStatus;
  return codeToString(error.code);
}

export function conflictDetailOf<Desc extends DescMessage>(error: unknown, schema: Desc): MessageShape<Desc> | undefined {
  if (!(error instanceof ConnectError) || error.code !== Code.FailedPrecondition) return undefined;
  if (productCodeOf(error) !== conflictCode) return undefined;
  try {
    return error.findDetails(schema)[0];
  } catch {
    return undefined;
  }
}

/** "Not signed in": the code, or a message that says so (some proxies answer in words only). */
export function isNotSignedIn(error: unknown): boolean {
  if (error instanceof ConnectError && error.code === Code.Unauthenticated) return true;
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return /401|unauthorized|unauthenticated/i.test(text);
}
