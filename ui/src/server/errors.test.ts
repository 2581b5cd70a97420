// The error helpers over errors as they arrive through a real Connect round trip (an in-memory
// router answering with codes, details and metadata), as a table of failure and expected texts.
import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { Code, ConnectError, createClient, createRouterTransport } from "@connectrpc/connect";
import { ErrorDetailSchema } from "../gen/movrane/errors/v1/errors_pb.js";
import { RequestSchema, QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { conflictDetailOf, isNotSignedIn, productCodeOf, statusNameOf, userTextOf } from "./errors";

interface Failure {
  message: string;
  code: Code;
  metadata?: Record<string, string>;
  detail?: { msg: string; code: string; grpcStatus: string };
  stored?: { id: string; version: bigint };
}

async function failedCall(failure: Failure): Promise<unknown> {
  const transport = createRouterTransport(({ service }) => {
    service(QuelvarService, {
      saveRequest() {
        const details = [];
        if (failure.detail) details.push({ desc: ErrorDetailSchema, value: create(ErrorDetailSchema, failure.detail) });
        if (failure.stored) details.push({ desc: RequestSchema, value: create(RequestSchema, failure.stored) });
        throw new ConnectError(failure.message, failure.code, failure.metadata, details);
      },
    });
  });
  try {
    await createClient(QuelvarService, transport).saveRequest({});
  } catch (error) {
    return error;
  }
  throw new Error("the call did not fail");
}

describe("error helpers", () => {
  const cases: Array<[string, Failure, { text: string; product: string; status: string }]> = [
    [
      "detail message wins",
      { message: "name taken", code: Code.AlreadyExists, detail: { msg: "Pick another name.", code: "3.1.1", grpcStatus: "ALREADY_EXISTS" } },
      { text: "Pick another name.", product: "3.1.1", status: "ALREADY_EXISTS" },
    ],
    [
      "raw server message without the code prefix",
      { message: "Workspace limit reached.", code: Code.ResourceExhausted },
      { text: "Workspace limit reached.", product: "", status: "resource_exhausted" },
    ],
    [
      "product code from metadata in any case",
      { message: "Not verified.", code: Code.PermissionDenied, metadata: { "MOVRANE-ERROR-CODE": " 1.2.3 " } },
      { text: "Not verified.", product: "1.2.3", status: "permission_denied" },
    ],
    [
      "empty detail fields fall through",
      { message: "Down.", code: Code.Unavailable, detail: { msg: "", code: "", grpcStatus: "" }, metadata: { "movrane-error-code": "9.9" } },
      { text: "Down.", product: "9.9", status: "unavailable" },
    ],
    [
      "no message at all gives the fallback",
      { message: "", code: Code.Internal },
      { text: "Unexpected error.", product: "", status: "internal" },
    ],
  ];
  it.each(cases)("%s", async (_name, failure, expected) => {
    const error = await failedCall(failure);
    expect(userTextOf(error)).toBe(expected.text);
    expect(String((error as Error).message)).toMatch(/^\[/);
    expect(productCodeOf(error)).toBe(expected.product);
    expect(statusNameOf(error)).toBe(expected.status);
  });

  it("errors that are not server errors", () => {
    expect(userTextOf(new Error("Disk full."))).toBe("Disk full.");
    expect(userTextOf(new Error(""), "Could not save.")).toBe("Could not save.");
    expect(userTextOf("Command plugin:app|app_show not allowed by ACL")).toBe("Command plugin:app|app_show not allowed by ACL");
    expect(userTextOf(undefined)).toBe("Unexpected error.");
    expect(productCodeOf(new Error("x"))).toBe("");
  });

  it("conflictDetailOf gives the stored record of a stale save only", async () => {
    const stale = await failedCall({
      message: "Changed.",
      code: Code.FailedPrecondition,
      detail: { msg: "Changed.", code: "2.1.4", grpcStatus: "FAILED_PRECONDITION" },
      stored: { id: "r1", version: 7n },
    });
    expect(conflictDetailOf(stale, RequestSchema)).toMatchObject({ id: "r1", version: 7n });

    const otherCode = await failedCall({
      message: "Changed.",
      code: Code.FailedPrecondition,
      detail: { msg: "Changed.", code: "2.1.5", grpcStatus: "" },
      stored: { id: "r1", version: 7n },
    });
    expect(conflictDetailOf(otherCode, RequestSchema)).toBeUndefined();
    const otherStatus = await failedCall({ message: "x", code: Code.Aborted, detail: { msg: "", code: "2.1.4", grpcStatus: "" }, stored: { id: "r1", version: 7n } });
    expect(conflictDetailOf(otherStatus, RequestSchema)).toBeUndefined();
  });

  it.each([
    [new ConnectError("x", Code.Unauthenticated), true],
    [new ConnectError("HTTP 401 from proxy", Code.Unknown), true],
    [new ConnectError("Unauthorized", Code.Internal), true],
    [new Error("request UNAUTHENTICATED"), true],
    [new ConnectError("x", Code.Unavailable), false],
    [new ConnectError("x", Code.PermissionDenied), false],
  ])("isNotSignedIn(%s) is %s", (error, expected) => {
    expect(isNotSignedIn(error)).toBe(expected);
  });
});
