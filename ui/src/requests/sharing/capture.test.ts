// The capture of one sent request: its keys in order, the reason phrase, the body-text rules
// (content types, the byte and character limits, invalid UTF-8) and the truncation flag.
import { describe, expect, it, vi } from "vitest";
import type { SendInput, SendResult } from "../roads/types";
import { bodyText, buildCapture } from "./capture";

const encode = (text: string) => new TextEncoder().encode(text);

function sent(headers: SendInput["headers"] = [], body = ""): SendInput {
  return { method: "post", url: "http://127.0.0.1:9/x", headers, body: encode(body), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };
}
function answer(more: Partial<SendResult> = {}): SendResult {
  return { body: encode('{"ok":true}'), durationMs: 12, headers: [{ name: "Content-Type", value: "application/json; charset=utf-8" }], status: "200 OK", statusCode: 200, truncated: false, sentVia: "server", ...more };
}

describe("capture", () => {
  it("has its keys in order, the method in capitals and the status without its code", () => {
    const capture = buildCapture(sent([{ name: "content-type", value: "application/json" }], '{"a":1}'), answer(), { enabled: true, includeSecrets: false }, 1234);
    expect(Object.keys(capture)).toEqual([
      "kind", "capturedAt", "method", "url", "requestHeaders", "requestBody", "status", "statusText", "responseHeaders", "responseBody",
      "responseTruncated", "mimeType", "durationMs", "secretsIncluded",
    ]);
    expect(capture).toMatchObject({ kind: "sent", capturedAt: 1234, method: "POST", requestBody: '{"a":1}', status: 200, statusText: "OK", responseBody: '{"ok":true}', responseTruncated: false, mimeType: "application/json", durationMs: 12, secretsIncluded: false });
  });

  it("copies the headers, so a later change of the request does not reach it", () => {
    const input = sent([{ name: "X-A", value: "1" }]);
    const capture = buildCapture(input, answer(), { enabled: true, includeSecrets: true }, 0);
    input.headers[0].value = "2";
    expect(capture.requestHeaders).toEqual([{ name: "X-A", value: "1" }]);
    expect(capture.secretsIncluded).toBe(true);
  });

  it("a body over 65,536 bytes is truncated for the agent even when the send was not", () => {
    const big = answer({ body: new Uint8Array(65_537), headers: [{ name: "content-type", value: "image/png" }] });
    expect(buildCapture(sent(), big, { enabled: true, includeSecrets: false }, 0)).toMatchObject({ responseBody: "", responseTruncated: true, mimeType: "image/png" });
    const exact = answer({ body: new Uint8Array(65_536), headers: [] });
    expect(buildCapture(sent(), exact, { enabled: true, includeSecrets: false }, 0).responseTruncated).toBe(false);
    expect(buildCapture(sent(), answer({ truncated: true }), { enabled: true, includeSecrets: false }, 0).responseTruncated).toBe(true);
  });
});

describe("body text", () => {
  it.each([
    ["", "hello", "hello"],
    ["application/json", "{}", "{}"],
    ["APPLICATION/XML", "<a/>", "<a/>"],
    ["text/plain; charset=utf-8", "hi", "hi"],
    ["application/javascript", "x()", "x()"],
    ["application/graphql", "{ a }", "{ a }"],
    ["application/x-www-form-urlencoded", "a=1", "a=1"],
    ["text/event-stream", "data: 1\n\n", "data: 1\n\n"],
    ["application/vnd.api+json", "{}", "{}"],
    ["image/png", "PNG", ""],
    ["application/octet-stream", "bytes", ""],
    ["application/json", "", ""],
  ])("%j: %j gives %j", (type, body, text) => {
    expect(bodyText(encode(body), type)).toBe(text);
  });

  it("invalid UTF-8 is replaced, not dropped", () => {
    expect(bodyText(new Uint8Array([0x61, 0xff, 0x62]), "text/plain")).toBe("a\uFFFDb");
  });

  it("reads 262,144 bytes at most, then cuts to 65,536 characters", () => {
    // Four-byte characters: 262,144 bytes are 65,536 of them, 131,072 code units.
    const emoji = "😀".repeat(70_000);
    const text = bodyText(encode(emoji), "text/plain");
    expect(text.length).toBe(65_536);
    expect(text).toBe("😀".repeat(32_768));
    expect(bodyText(encode("a".repeat(300_000)), "").length).toBe(65_536);
  });

  it("never cuts a surrogate pair in two", () => {
    const text = bodyText(encode(`${"a".repeat(65_535)}😀b`), "text/plain");
    expect(text).toBe("a".repeat(65_535));
    expect(bodyText(encode(`${"a".repeat(65_534)}😀b`), "text/plain")).toBe(`${"a".repeat(65_534)}😀`);
  });

  it("decodes no more than 262,144 bytes of a larger body", () => {
    const decode = vi.spyOn(TextDecoder.prototype, "decode");
    try {
      bodyText(new Uint8Array(1024 * 1024).fill(0x61), "text/plain");
      expect(decode).toHaveBeenCalledTimes(1);
      expect((decode.mock.calls[0][0] as Uint8Array).length).toBe(262_144);
    } finally {
      decode.mockRestore();
    }
  });
});
