// The classification of failed server calls: one row per rule, and one per numeric default.
import { describe, expect, it } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { classify, errorText, issueOf } from "./issues";

const elsewhere = { address: "http://127.0.0.1:8080/api", cloud: false, statusPage: "https://status.quelvar.example" };
const cloud = { address: "https://api.quelvar.example", cloud: true, statusPage: "https://status.quelvar.example" };

describe("classify", () => {
  const rows: Array<[string, string, string, typeof elsewhere, string, string, RegExp]> = [
    ["401", "HTTP 401 from the proxy", "REQ-SAVE", elsewhere, "AUTH_SESSION_REQUIRED", "2.1.1", /no valid JWT session\. Sign in again or run the local backend with MOVRANE_DEV_AUTH_BYPASS=true while developing\.$/],
    ["unauthenticated", "[unauthenticated] Sign in first.", "X", elsewhere, "AUTH_SESSION_REQUIRED", "2.1.1", /^The backend rejected/],
    ["failed to fetch, cloud", "Failed to fetch", "X", cloud, "BACKEND_CONNECTION_REFUSED", "2.2.1", /^Quelvar cannot reach its server at https:\/\/api\.quelvar\.example\. Check https:\/\/status\.quelvar\.example for outages/],
    ["ECONNREFUSED, own server", "connect ECONNREFUSED 127.0.0.1:8080", "X", elsewhere, "BACKEND_CONNECTION_REFUSED", "2.2.1", /^The desktop app cannot reach the Quelvar backend at http:\/\/127\.0\.0\.1:8080\/api\. Start Postgres and the backend, check VITE_MOVRANE_API_BASE_URL, then retry the operation\.$/],
    ["permission_denied", "[permission_denied] no", "X", elsewhere, "PERMISSION_DENIED", "2.1.2", /^The backend denied this operation\./],
    ["forbidden", "Forbidden", "X", elsewhere, "PERMISSION_DENIED", "2.1.2", /organization role/],
    ["duplicate name", 'duplicate key value violates unique constraint "collections_org_name_key"', "REQ-COLLECTION-CREATE", elsewhere, "COLLECTION_NAME_ALREADY_EXISTS", "1.3.1", /^A collection with this name already exists/],
    ["unimplemented", "[unimplemented] movrane.quelvar.v1.QuelvarService/ListTrash is not implemented", "X", elsewhere, "QUELVAR_RPC_NOT_AVAILABLE", "1.4.1", /does not expose/],
    ["HTTP 404", "HTTP 404 Not Found", "X", elsewhere, "QUELVAR_RPC_NOT_AVAILABLE", "1.4.1", /^The frontend called/],
    ["move request", "boom", "REQ-TREE-MOVE-REQUEST", elsewhere, "REQ_TREE_MOVE_REQUEST", "1.5.1", /^The operation failed\./],
    ["move folder", "boom", "REQ-TREE-MOVE-FOLDER", elsewhere, "REQ_TREE_MOVE_FOLDER", "1.5.2", /^The operation failed\./],
    ["save", "boom", "req-save", elsewhere, "REQ_SAVE", "1.6.1", /^The operation failed\./],
    ["folder update", "boom", "REQ-FOLDER-UPDATE", elsewhere, "REQ_FOLDER_UPDATE", "1.7.1", /^The operation failed\./],
    ["HTTP execute", "boom", "REQ-HTTP-EXECUTE", elsewhere, "REQ_HTTP_EXECUTE", "1.2.3", /^The operation failed\./],
    ["anything else", "boom", "MOVRANE-RPC", elsewhere, "MOVRANE_RPC", "1.0.1", /Check the detailed backend message below and retry after fixing the cause\.$/],
    ["runs of other characters", "boom", "req.trash//restore", elsewhere, "REQ_TRASH_RESTORE", "1.0.1", /^The operation failed\./],
  ];
  it.each(rows)("%s", (_name, text, code, place, wantCode, numeric, message) => {
    const found = classify(text, code, place);
    expect([found.code, found.numericCode]).toEqual([wantCode, numeric]);
    expect(found.message).toMatch(message);
  });
});

describe("issueOf", () => {
  it("reads the status word and the server's detail of a Connect error", () => {
    const error = new ConnectError("Only owners delete.", Code.PermissionDenied);
    expect(errorText(error)).toBe("[permission_denied] Only owners delete.");
    expect(issueOf("Delete collection failed", error, "REQ-COLLECTION-DELETE", elsewhere)).toEqual({
      code: "PERMISSION_DENIED",
      numericCode: "2.1.2",
      severity: "error",
      source: "Quelvar backend",
      title: "Delete collection failed",
      detail: "[permission_denied] Only owners delete.",
      message: "The backend denied this operation. Check your organization role or sign in again after permissions were changed.",
    });
  });
});
