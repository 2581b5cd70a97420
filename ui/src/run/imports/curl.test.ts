// cURL import: commands split out of a text, words read as a shell reads them, curl's options,
// bodies, auth and names; commands written by httpsnippet from small HAR requests come back whole.
import { HTTPSnippet } from "httpsnippet";
import { describe, expect, it } from "vitest";
import { parseShellWords, splitCurlCommands } from "./curl";
import { importFile } from "./pipeline";
import { failureOf, headerLines, importCollection, settingsOf } from "./testing";

const only = (command: string) => {
  const result = importCollection(command);
  expect(result.payload.requests).toHaveLength(1);
  return { result, request: result.payload.requests[0], settings: settingsOf(result.payload.requests[0]) };
};

describe("splitCurlCommands", () => {
  it("finds commands, their continuations and their names", () => {
    const text = [
      "#!/bin/sh",
      "# Orders: exported from Quelvar.",
      "",
      "# List orders",
      "curl https://h/orders \\",
      "  -H 'Accept: application/json'",
      "curl.exe https://h/win ^",
      '  -H "X: 1"',
      "curl https://h/ps `",
      "  -H 'Y: 2'",
      "curl https://h/indented",
      "    --compressed",
      "",
      "echo not curl",
      "curl https://h/after-echo",
      "",
      "# Named once",
      "",
      "curl https://h/unnamed",
    ].join("\n");
    expect(splitCurlCommands(text)).toEqual([
      { name: "List orders", text: "curl https://h/orders \\\n  -H 'Accept: application/json'" },
      { name: "", text: 'curl.exe https://h/win ^\n  -H "X: 1"' },
      { name: "", text: "curl https://h/ps `\n  -H 'Y: 2'" },
      { name: "", text: "curl https://h/indented\n    --compressed" },
      { name: "", text: "curl https://h/after-echo" },
      { name: "", text: "curl https://h/unnamed" },
    ]);
  });

  it("ends a continued command at an empty line", () => {
    expect(splitCurlCommands("curl https://h/a \\\n\n  -H 'X: 1'")).toEqual([{ name: "", text: "curl https://h/a \\" }]);
  });

  it("finds nothing in other text", () => {
    expect(splitCurlCommands("curly braces\nwget https://h")).toEqual([]);
  });
});

describe("parseShellWords", () => {
  it.each([
    ["blanks separate words", "curl  a\tb", ["curl", "a", "b"]],
    ["single quotes keep everything", `curl 'a "b" \\n $x'`, ["curl", 'a "b" \\n $x']],
    ["double quotes with their escapes", `curl "a \\" \\\\ \\$ \\\` \\n"`, ["curl", 'a " \\ $ ` \\n']],
    ["a line break escaped inside double quotes", 'curl "a\\\nb"', ["curl", "ab"]],
    ["ANSI-C quoting", "curl $'a\\tb\\n\\x41\\101\\u00e9\\'q'", ["curl", "a\tb\nAAé'q"]],
    ["backslash escapes outside quotes", "curl a\\ b \\'c", ["curl", "a b", "'c"]],
    ["joined quote forms make one word", `curl 'it'\\''s' "x"'y'`, ["curl", "it's", "xy"]],
    ["empty quotes are a word", "curl '' \"\"", ["curl", "", ""]],
    ["backslash continuations", "curl a \\\n  b", ["curl", "a", "b"]],
    ["PowerShell continuations", "curl a `\n  b", ["curl", "a", "b"]],
    ["Windows continuations and escapes", 'curl ^"https://h/?a=1^&b=2^" ^\n  -H ^"X: \\^"q\\^"^"', ["curl", "https://h/?a=1&b=2", "-H", 'X: "q"']],
    ["a caret elsewhere is kept", "curl 'a^b'", ["curl", "a^b"]],
  ])("%s", (_, text, words) => {
    expect(parseShellWords(text)).toEqual(words);
  });

  it.each([
    ["curl 'open", "Unterminated single quote."],
    ['curl "open', "Unterminated double quote."],
    ['curl "open \\"', "Unterminated double quote."],
    ["curl $'open", "Unterminated $'…' string."],
    ["curl $'open\\'", "Unterminated $'…' string."],
  ])("%s fails", (text, message) => {
    expect(failureOf(() => parseShellWords(text))).toBe(message);
  });
});

describe("the acceptance commands", () => {
  it("reads a POST with a JSON body", () => {
    const { request, settings } = only(`curl -X POST http://127.0.0.1:8080/a -d '{"a":1}'`);
    expect([request.method, request.name, request.url, request.body]).toEqual(["POST", "POST /a", "http://127.0.0.1:8080/a", '{"a":1}']);
    expect([settings.http.bodyMode, settings.http.rawFormat]).toEqual(["raw", "JSON"]);
    expect(headerLines(request)).toEqual([]);
  });

  it("puts -G data into the query", () => {
    const { request, settings } = only("curl -G -d a=1 http://127.0.0.1:8080/a");
    expect([request.method, request.url, request.body, settings.http.bodyMode]).toEqual(["GET", "http://127.0.0.1:8080/a?a=1", "", "none"]);
  });

  it("fails with the reason when no command reads", () => {
    expect(failureOf(() => importFile("curl 'http://x"))).toBe("No curl command could be read: Unterminated single quote.");
  });

  it("skips a bad command and imports the others", () => {
    const result = importCollection("curl http://127.0.0.1:8080/ok\ncurl 'http://x");
    expect(result.payload.requests.map((r) => r.url)).toEqual(["http://127.0.0.1:8080/ok"]);
    expect(result.warnings).toEqual(["Command 2 was skipped: Unterminated single quote."]);
  });
});

describe("options", () => {
  it("splits combined short options and takes the rest of a word as a value", () => {
    const { request, settings, result } = only("curl -sSLkXPUT -HX-A:1 https://h/c -m2.5");
    expect(request.method).toBe("PUT");
    expect(headerLines(request)).toEqual(["X-A: 1"]);
    expect(settings.http.options).toMatchObject({ followRedirects: true, validateTlsCertificates: false });
    expect(settings.http.timeoutMs).toBe(2500);
    expect(result.warnings).toEqual([]);
  });

  it("reads --opt=value forms", () => {
    const { request } = only("curl --request=PATCH --url=https://h/p --header=X-B:2 --data-raw=x=1");
    expect([request.method, request.url, request.body]).toEqual(["PATCH", "https://h/p", "x=1"]);
    expect(headerLines(request)).toEqual(["X-B: 2"]);
  });

  it("ignores the silent options without a word", () => {
    const command = "curl -s --silent -S --show-error -v --verbose -i --include --compressed -f --fail -# --progress-bar -N --no-buffer --http1.1 --http2 --globoff -g https://h/q";
    const { result, settings } = only(command);
    expect(result.warnings).toEqual([]);
    expect(settings.http.options.followRedirects).toBe(false);
  });

  it("warns about options it does not take, keeping their values out of the URL", () => {
    const { request, result } = only("curl -o out.json --retry 3 --http3 -Z --frobnicate https://h/x extra --trace=log.txt");
    expect(request.url).toBe("https://h/x");
    expect(result.warnings).toEqual([
      '"GET /x": -o out.json is not supported and was skipped.',
      '"GET /x": --retry 3 is not supported and was skipped.',
      '"GET /x": --http3 is not supported and was skipped.',
      '"GET /x": -Z is not supported and was skipped.',
      '"GET /x": --frobnicate is not supported and was skipped.',
      '"GET /x": --trace log.txt is not supported and was skipped.',
      '"GET /x": Extra argument "extra" was skipped.',
    ]);
  });

  it.each([
    ["-I wins over -X", "curl -I -X POST -d a https://h/m", "HEAD"],
    ["-X wins over -G", "curl -X DELETE -G -d a https://h/m", "DELETE"],
    ["-G wins over the body", "curl -G -d a https://h/m", "GET"],
    ["a body makes a POST", "curl --data-binary x https://h/m", "POST"],
    ["a form makes a POST", "curl -F a=1 https://h/m", "POST"],
    ["nothing makes a GET", "curl https://h/m", "GET"],
    ["-X is upper-cased", "curl -X put https://h/m", "PUT"],
  ])("method: %s", (_, command, method) => {
    expect(only(command).request.method).toBe(method);
  });

  it.each([
    ["a JSON content type", `curl -H 'Content-Type: application/vnd.api+json' -d 'x' https://h/b`, "raw", "JSON", "x"],
    ["no type and text like JSON", `curl -d '[1,2]' https://h/b`, "raw", "JSON", "[1,2]"],
    ["no type: form lines", "curl -d a=1 -d 'b=x%20y' https://h/b", "x-www-form-urlencoded", "JSON", "a=1\nb=x y"],
    ["an urlencoded type", "curl -H 'content-type: application/x-www-form-urlencoded' -d 'q=1&r=2' https://h/b", "x-www-form-urlencoded", "JSON", "q=1\nr=2"],
    ["raw by another type", "curl -H 'Content-Type: application/xml' -d '<a/>' https://h/b", "raw", "XML", "<a/>"],
    ["line breaks removed from -d", "curl -H 'Content-Type: text/plain' -d $'a\\nb' https://h/b", "raw", "Text", "ab"],
    ["line breaks kept by --data-raw", "curl -H 'Content-Type: text/plain' --data-raw $'a\\nb' https://h/b", "raw", "Text", "a\nb"],
    ["--data-urlencode forms", "curl -H 'Content-Type: text/plain' --data-urlencode 'a=x y&z' --data-urlencode '=é' --data-urlencode plain! https://h/b", "raw", "Text", "a=x%20y%26z&%C3%A9&plain%21"],
    ["form fields", "curl -H 'Content-Type: multipart/form-data' -F a=1 --form-string 'b=@literal' https://h/b", "form-data", "JSON", "a=1\nb=@literal"],
  ])("body: %s", (_, command, mode, format, body) => {
    const { request, settings } = only(command);
    expect([settings.http.bodyMode, settings.http.rawFormat, request.body]).toEqual([mode, format, body]);
    if (mode === "form-data") expect(headerLines(request)).toEqual([]);
  });

  it("adds JSON headers for --json only when missing", () => {
    expect(headerLines(only(`curl --json '{"a":1}' https://h/j`).request)).toEqual(["Content-Type: application/json", "Accept: application/json"]);
    expect(headerLines(only(`curl -H 'accept: text/plain' --json '{}' https://h/j`).request)).toEqual(["accept: text/plain", "Content-Type: application/json"]);
  });

  it.each([
    ["a Bearer header", "curl -H 'Authorization: Bearer abc' -H 'X: 1' https://h/a", "Bearer token", { bearerToken: "abc" }, ["X: 1"]],
    ["--oauth2-bearer", "curl --oauth2-bearer tok https://h/a", "Bearer token", { bearerToken: "tok" }, []],
    ["-u user:password", "curl -u 'me:p:w' https://h/a", "Basic auth", { basicUsername: "me", basicPassword: "p:w" }, []],
    ["-u without a password", "curl -u me https://h/a", "Basic auth", { basicUsername: "me", basicPassword: "" }, []],
    ["another Authorization header stays", "curl -H 'Authorization: Basic eA==' https://h/a", "No auth", {}, ["Authorization: Basic eA=="]],
  ])("auth: %s", (_, command, mode, fields, headers) => {
    const { request, settings } = only(command);
    expect(settings.http.authMode).toBe(mode);
    expect(settings.http.auth).toMatchObject(fields);
    expect(headerLines(request)).toEqual(headers);
  });

  it("turns -A, -e and -b into headers", () => {
    const { request } = only("curl -A 'Agent/1' -e https://ref.example -b 'a=1; b=2' https://h/h");
    expect(headerLines(request)).toEqual(["User-Agent: Agent/1", "Referer: https://ref.example", "Cookie: a=1; b=2"]);
  });

  it.each([
    ["a header without a colon", "curl -H 'NoColon' https://h/w", 'Header "NoColon" has no value and was skipped.'],
    ["a body from a file", "curl -d @body.json https://h/w", "The body is read from the file body.json; paste its content into Body."],
    ["urlencoded data from a file", "curl --data-urlencode name@f.txt https://h/w", "The body is read from the file f.txt; paste its content into Body."],
    ["a form file", "curl -F 'doc=@a.pdf;type=application/pdf' https://h/w", "Form field \"doc\" uploads the file a.pdf; choose the file again in Body."],
    ["a cookie file", "curl -b cookies.txt https://h/w", "Cookies are read from the file cookies.txt; add them as a Cookie header."],
    ["an option without its value", "curl https://h/w -H", "-H is not supported and was skipped."],
  ])("warns about %s", (_, command, warning) => {
    const { result } = only(command);
    expect(result.warnings.map((w) => w.replace(/^"[^"]*": /, ""))).toEqual([warning]);
  });

  it("refuses a command without a URL, joining the reasons of every command", () => {
    expect(failureOf(() => importFile("curl -X POST\ncurl \"open"))).toBe(
      "No curl command could be read: The curl command has no URL. Unterminated double quote.",
    );
  });

  it("names commands by their comment or method and path, cut to 120 characters", () => {
    const long = `https://h/${"x".repeat(200)}`;
    const result = importCollection(`# Fetch the thing\ncurl https://h/t\n\ncurl ${long}\ncurl {{base}}/v?q=1\ncurl example.com`);
    expect(result.payload.requests.map((r) => r.name)).toEqual(["Fetch the thing", `GET /${"x".repeat(115)}`, "GET /v", "GET /"]);
    expect(result.payload.requests[3].url).toBe("http://example.com");
  });

  it("names the collection after the file", () => {
    expect(importCollection("curl https://h", "calls.curl.sh").payload.collection).toEqual(
      expect.objectContaining({ name: "calls", description: "Imported from calls.curl.sh" }),
    );
    expect(importCollection("curl https://h").payload.collection).toEqual(expect.objectContaining({ name: "cURL import", description: "" }));
  });

  it("says so when a .sh file holds no curl command", () => {
    expect(failureOf(() => importFile("echo hi", "run.sh"))).toBe("No curl command was found.");
  });
});

describe("commands written by httpsnippet", () => {
  interface SmallRequest {
    method: string;
    url: string;
    headers: { name: string; value: string }[];
    postData?: { mimeType: string; text?: string; params?: { name: string; value?: string; fileName?: string }[] };
  }
  const requests: [string, SmallRequest, string][] = [
    [
      "JSON POST with a quote in the body",
      {
        method: "POST",
        url: "http://127.0.0.1:8080/a?x=1",
        headers: [{ name: "X-A", value: "b c" }, { name: "content-type", value: "application/json" }],
        postData: { mimeType: "application/json", text: `{"a":"it's"}` },
      },
      `{"a":"it's"}`,
    ],
    [
      "form upload",
      {
        method: "POST",
        url: "http://127.0.0.1:8080/up",
        headers: [],
        postData: { mimeType: "multipart/form-data", params: [{ name: "a", value: "1" }, { name: "doc", fileName: "a.pdf" }] },
      },
      "a=1\ndoc=@a.pdf",
    ],
    ["GET with headers", { method: "GET", url: "https://h.example/items?page=2", headers: [{ name: "Accept", value: "*/*" }] }, ""],
  ];
  const base = { httpVersion: "HTTP/1.1", cookies: [], queryString: [], headersSize: -1, bodySize: -1 };

  it.each(requests.flatMap(([name, har, body]) => [true, false].map((short) => [`${name}${short ? " (short)" : ""}`, har, body, short] as const)))(
    "%s",
    (_, har, body, short) => {
      const snippet = new HTTPSnippet({ ...base, ...har } as unknown as ConstructorParameters<typeof HTTPSnippet>[0]);
      const command = snippet.convert("shell", "curl", { short }) as string;
      const { request } = only(command);
      expect(request.method).toBe(har.method);
      expect(request.url).toBe(har.url);
      expect(request.body).toBe(body);
      const expected = har.headers
        .filter((h) => !(har.postData?.mimeType === "multipart/form-data" && h.name.toLowerCase() === "content-type"))
        .map((h) => `${h.name}: ${h.value}`);
      expect(headerLines(request)).toEqual(expected);
    },
  );
});
