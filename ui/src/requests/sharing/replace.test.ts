// Secret replacement of a capture: headers (the table, Authorization schemes as written, cookies
// once), the URL, JSON bodies (paths, the top value, list elements, the indentation, unchanged
// bytes), form bodies, the notes and the key order.
import { describe, expect, it } from "vitest";
import type { Header } from "../roads/types";
import type { Capture } from "./capture";
import { replaceSecrets } from "./replace";

function capture(more: Partial<Capture> = {}): Capture {
  return {
    kind: "sent",
    capturedAt: 1,
    method: "POST",
    url: "http://127.0.0.1:9/x",
    requestHeaders: [],
    requestBody: "",
    status: 200,
    statusText: "OK",
    responseHeaders: [],
    responseBody: "",
    responseTruncated: false,
    mimeType: "",
    durationMs: 3,
    secretsIncluded: false,
    ...more,
  };
}

const requestHeader = (name: string, value: string) => replaceSecrets(capture({ requestHeaders: [{ name, value }] }));

describe("headers", () => {
  it.each<[string, string, string, string | null]>([
    ["Authorization", "Bearer abcdefgh12345", "Bearer {{authToken}}", "request header Authorization → Bearer {{authToken}}"],
    ["authorization", "bearer xyz", "bearer {{authToken}}", "request header authorization → bearer {{authToken}}"],
    ["Authorization", "BASIC dXNlcjpwYXNz", "BASIC {{basicAuth}}", "request header Authorization → BASIC {{basicAuth}}"],
    ["Authorization", "Digest username=\"a\", response=\"b\"", "Digest {{authToken}}", "request header Authorization → Digest {{authToken}}"],
    ["Authorization", "Token  t0k3n", "Token {{authToken}}", "request header Authorization → Token {{authToken}}"],
    ["Authorization", "abcdef", "{{authToken}}", "request header Authorization → {{authToken}}"],
    ["Proxy-Authorization", "Basic eDp5", "Basic {{basicAuth}}", "request header Proxy-Authorization → Basic {{basicAuth}}"],
    ["Proxy-Authorization", "Bearer x", "Bearer {{proxyAuthorization}}", "request header Proxy-Authorization → Bearer {{proxyAuthorization}}"],
    ["Cookie", "a=1; b=2", "{{cookie}}", "request header Cookie → {{cookie}}"],
    ["X-Api-Key", "k", "{{apiKey}}", "request header X-Api-Key → {{apiKey}}"],
    ["api-key", "k", "{{apiKey}}", "request header api-key → {{apiKey}}"],
    ["apikey", "k", "{{apiKey}}", "request header apikey → {{apiKey}}"],
    ["X-Auth-Token", "k", "{{authToken}}", "request header X-Auth-Token → {{authToken}}"],
    ["X-Access-Token", "k", "{{accessToken}}", "request header X-Access-Token → {{accessToken}}"],
    ["Private-Token", "k", "{{privateToken}}", "request header Private-Token → {{privateToken}}"],
    ["X-CSRF-Token", "k", "{{csrfToken}}", "request header X-CSRF-Token → {{csrfToken}}"],
    ["X-XSRF-TOKEN", "k", "{{csrfToken}}", "request header X-XSRF-TOKEN → {{csrfToken}}"],
    ["X-Session-Secret", "s3", "{{xSessionSecret}}", "request header X-Session-Secret → {{xSessionSecret}}"],
    ["X-Note", "ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8", "{{xNote}}", "request header X-Note → {{xNote}}"],
    ["X-Token-Type", "Bearer", "Bearer", null],
    ["Accept", "application/json", "application/json", null],
    ["Authorization", "Bearer {{token}}", "Bearer {{token}}", null],
    ["Authorization", "{{auth}}", "{{auth}}", null],
    ["Cookie", "", "", null],
  ])("%s: %j becomes %j", (name, value, replaced, note) => {
    const out = requestHeader(name, value);
    expect(out.requestHeaders).toEqual([{ name, value: replaced }]);
    expect(out.redacted).toEqual(note === null ? [] : [note]);
  });

  it("response headers: both Set-Cookie values go, with one note; other secrets as on the request", () => {
    const headers: Header[] = [
      { name: "Set-Cookie", value: "a=1" },
      { name: "Set-Cookie", value: "b=2" },
      { name: "set-cookie2", value: "c=3" },
      { name: "X-Auth-Token", value: "t" },
      { name: "Content-Type", value: "application/json" },
    ];
    const out = replaceSecrets(capture({ responseHeaders: headers }));
    expect(out.responseHeaders.map((h) => h.value)).toEqual(["{{redacted}}", "{{redacted}}", "{{redacted}}", "{{authToken}}", "application/json"]);
    expect(out.redacted).toEqual(["response header Set-Cookie removed", "response header set-cookie2 removed", "response header X-Auth-Token → {{authToken}}"]);
  });

  it("a Set-Cookie header sent by the request is judged by the secret test, not removed", () => {
    expect(requestHeader("Set-Cookie", "a=1").redacted).toEqual(["request header Set-Cookie → {{setCookie}}"]);
  });
});

describe("URL", () => {
  it.each<[string, string, string[]]>([
    ["http://127.0.0.1:9/x?apiKey=abc", "http://127.0.0.1:9/x?apiKey={{apiKey}}", ["query parameter apiKey → {{apiKey}}"]],
    ["http://127.0.0.1:9/x?api_key_url=x&page=2", "http://127.0.0.1:9/x?api_key_url=x&page=2", []],
    ["HTTPS://Example.test/a%20b?token=s%26t&q=a+b#frag", "HTTPS://example.test/a%20b?token={{token}}&q=a%20b#frag", ["query parameter token → {{token}}"]],
    ["http://user:pw@127.0.0.1:9/x", "http://127.0.0.1:9/x", ["user name and password in the URL removed"]],
    ["http://user@127.0.0.1:9/x?", "http://127.0.0.1:9/x", ["user name and password in the URL removed"]],
    ["http://127.0.0.1:9/x?token={{token}}&password=", "http://127.0.0.1:9/x?token={{token}}&password=", []],
    ["http://127.0.0.1:9/x?token=a&token=b", "http://127.0.0.1:9/x?token={{token}}&token={{token}}", ["query parameter token → {{token}}"]],
    ["http://127.0.0.1:9/x?note={{n}}&secret=1", "http://127.0.0.1:9/x?note={{n}}&secret={{secret}}", ["query parameter secret → {{secret}}"]],
    ["HTTP://127.0.0.1:9/Odd%7e?x=%7e", "HTTP://127.0.0.1:9/Odd%7e?x=%7e", []],
    ["not a url?token=abc", "not a url?token=abc", []],
  ])("%s → %s", (url, replaced, notes) => {
    const out = replaceSecrets(capture({ url }));
    expect(out.url).toBe(replaced);
    expect(out.redacted).toEqual(notes);
  });
});

const jsonBody = (body: string, contentType = "application/json") =>
  replaceSecrets(capture({ requestHeaders: [{ name: "Content-Type", value: contentType }], requestBody: body }));

describe("JSON bodies", () => {
  it("a member holding a secret gets its variable, at its path", () => {
    const out = jsonBody('{"user":{"password":"hunter2","name":"ann"}}');
    expect(out.requestBody).toBe('{"user":{"password":"{{password}}","name":"ann"}}');
    expect(out.redacted).toEqual(["request body field user.password → {{password}}"]);
  });

  it.each<[string, string, string[]]>([
    ['{"1st-token":"abc"}', '{"1st-token":"{{v1stToken}}"}', ["request body field 1st-token → {{v1stToken}}"]],
    ['{"items":[{"token":"a"},{"token":"{{t}}"}]}', '{"items":[{"token":"{{token}}"},{"token":"{{t}}"}]}', ["request body field items[0].token → {{token}}"]],
    ['{"grid":[["x","AKIAIOSFODNN7EXAMPLE"]]}', '{"grid":[["x","{{redacted}}"]]}', ["request body value at grid[0][1] → {{redacted}}"]],
    ['["ok","Bearer abcdefgh12345"]', '["ok","{{redacted}}"]', ["request body value at [1] → {{redacted}}"]],
    ['"Bearer abcdefgh12345"', '"{{redacted}}"', ["request body value at the top → {{redacted}}"]],
    ['{"password":"","secret":123,"token":null,"auth":{"password":"p"}}', '{"password":"","secret":123,"token":null,"auth":{"password":"{{password}}"}}', ["request body field auth.password → {{password}}"]],
    ['{"__proto__":{"token":"t"}}', '{"__proto__":{"token":"{{token}}"}}', ["request body field __proto__.token → {{token}}"]],
  ])("%s → %s", (body, replaced, notes) => {
    const out = jsonBody(body);
    expect(out.requestBody).toBe(replaced);
    expect(out.redacted).toEqual(notes);
  });

  it("indented by two spaces when the original held a line feed, else compact", () => {
    expect(jsonBody('{\n"a": 1, "token": "t"}').requestBody).toBe('{\n  "a": 1,\n  "token": "{{token}}"\n}');
    expect(jsonBody('{ "a": 1, "token": "t" }').requestBody).toBe('{"a":1,"token":"{{token}}"}');
  });

  it.each([
    ["without secrets", '{\n  "a": 1\n}', "application/json"],
    ["a template", '{ "token" : "{{token}}" }', "application/json"],
    ["no JSON content type, but an object", '{ "a" : 1.50 }', "text/plain"],
    ["not JSON at all", '{"token": "t"', "application/json"],
    ["blank", "  \n", "application/json"],
  ])("%s: the bytes stay", (_label, body, type) => {
    const out = jsonBody(body, type);
    expect(out.requestBody).toBe(body);
    expect(out.redacted).toEqual([]);
  });

  it("the response body is judged by the capture's mime type, else its headers'", () => {
    const byMime = replaceSecrets(capture({ mimeType: "application/json", responseBody: 'x={"token":"t"}' }));
    expect(byMime.responseBody).toBe('x={"token":"t"}');
    const byHeader = replaceSecrets(capture({ responseHeaders: [{ name: "content-type", value: "application/x-www-form-urlencoded" }], responseBody: "access_token=abc&token_type=bearer" }));
    expect(byHeader.responseBody).toBe("access_token={{accessToken}}&token_type=bearer");
    expect(byHeader.redacted).toEqual(["response body field access_token → {{accessToken}}"]);
  });
});

describe("form bodies", () => {
  const form = (body: string) => jsonBody(body, "application/x-www-form-urlencoded; charset=utf-8");

  it.each<[string, string, string[]]>([
    ["user=ann&password=hunter2", "user=ann&password={{password}}", ["request body field password → {{password}}"]],
    ["client%5Fsecret=a%20b&grant_type=x", "client%5Fsecret={{clientSecret}}&grant_type=x", ["request body field client_secret → {{clientSecret}}"]],
    ["pass+word=x", "pass+word={{passWord}}", ["request body field pass word → {{passWord}}"]],
    ["token=%E0%A4%A&token2=x", "token=%E0%A4%A&token2={{token2}}", ["request body field token2 → {{token2}}"]],
    ["token=&flag&token={{t}}", "token=&flag&token={{t}}", []],
    ["a=1&b=2", "a=1&b=2", []],
  ])("%s → %s", (body, replaced, notes) => {
    const out = form(body);
    expect(out.requestBody).toBe(replaced);
    expect(out.redacted).toEqual(notes);
  });
});

describe("the replaced capture", () => {
  it("keeps the key order with redacted last, takes earlier notes first, and notes each change once", () => {
    const out = replaceSecrets(capture({ secretsIncluded: true, redacted: ["earlier", "query parameter token → {{token}}"], url: "http://h/?token=a&token=b", requestHeaders: [{ name: "Cookie", value: "a" }, { name: "Cookie", value: "b" }] }));
    expect(Object.keys(out)).toEqual([
      "kind", "capturedAt", "method", "url", "requestHeaders", "requestBody", "status", "statusText", "responseHeaders", "responseBody",
      "responseTruncated", "mimeType", "durationMs", "secretsIncluded", "redacted",
    ]);
    expect(out.secretsIncluded).toBe(false);
    expect(out.redacted).toEqual(["earlier", "query parameter token → {{token}}", "request header Cookie → {{cookie}}"]);
  });

  it("the arrow is U+2192", () => {
    expect(requestHeader("Cookie", "a").redacted![0]).toContain("\u2192");
  });
});
