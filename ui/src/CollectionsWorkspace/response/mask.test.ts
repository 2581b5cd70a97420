import { describe, expect, it } from "vitest";
import { maskDiagnosticText, maskDiagnosticValue } from "./mask";

describe("maskDiagnosticValue", () => {
  it.each([
    // names that match, anywhere and in any case
    ["Authorization", "Bearer abcdefghijkl", "Bearer…kl (19 chars)"],
    ["Proxy-Authenticate", "Basic", "•••••"],
    ["X-Access-Token", "12345678", "••••••••"],
    ["x-refresh-TOKEN", "123456789", "123456…89 (9 chars)"],
    ["client_secret", "s3cr3t", "••••••"],
    ["PASSWORD", "hunter2", "•••••••"],
    ["db_passwd", "pw", "••"],
    ["Set-Cookie", "sid=1; Path=/", "sid=1;…=/ (13 chars)"],
    ["Cookie", "", ""],
    ["X-Amz-Signature", "0123456789abcdef", "012345…ef (16 chars)"],
    ["X-Api-Key", "k", "•"],
    ["api_key", "key12", "•••••"],
    ["api key", "key12", "•••••"],
    ["APIKEY", "key12", "•••••"],
    ["X-Session-Id", "abc", "•••"],
    // code points, not UTF-16 units
    ["token", "ééééééééé😀", "éééééé…é😀 (10 chars)"],
    // names that do not match stay as they are
    ["Content-Type", "application/json; charset=utf-8", "application/json; charset=utf-8"],
    ["api.key", "visible", "visible"],
    ["X-Request-Id", "0123456789abcdef", "0123456789abcdef"],
  ])("%s: %j → %j", (name, value, shown) => {
    expect(maskDiagnosticValue(name, value)).toBe(shown);
  });
});

describe("maskDiagnosticText", () => {
  it.each([
    ["Authorization: Bearer abcdefghijkl", "Authorization: Bearer…kl (19 chars)"],
    ["token=abc", "token=•••"],
    ["  X-Api-Key : k1\nAccept: */*", "  X-Api-Key : ••\nAccept: */*"],
    ["Missing variables: {{token}}", "Missing variables: {{token}}"],
    ["Request failed before a response was received.", "Request failed before a response was received."],
    ["", ""],
  ])("%j → %j", (text, shown) => {
    expect(maskDiagnosticText(text)).toBe(shown);
  });
});
