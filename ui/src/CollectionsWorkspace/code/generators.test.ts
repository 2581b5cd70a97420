// The twelve generators: golden texts for a GET with two headers and a JSON POST holding a quote,
// "$" and a backslash (also with redirects off and a time-out), then one table per option and edge
// case over every language.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { generateSnippet } from "./generators";
import { LANGUAGES, type LanguageId } from "./languages";
import { getSource, postSource, requestFor } from "./testing/fixtures";

const golden = (name: string) =>
  readFileSync(resolve(process.cwd(), "src/CollectionsWorkspace/code/golden", name), "utf8").replace(/\n$/, "");

const ids = LANGUAGES.map((l) => l.id);
const snippet = (id: LanguageId, source = postSource(), change = {}) => generateSnippet(id, requestFor(id, source, change));

describe("golden snippets", () => {
  it.each(ids)("%s: GET with two headers", (id) => {
    expect(snippet(id, getSource())).toBe(golden(`get.${id}.txt`));
  });
  it.each(ids)("%s: POST JSON with a quote, a dollar and a backslash", (id) => {
    expect(snippet(id, postSource())).toBe(golden(`post.${id}.txt`));
  });
  it.each(ids)("%s: the same POST with redirects off and a time-out of 1500 ms", (id) => {
    expect(snippet(id, postSource(), { followRedirects: false, timeoutMs: 1500 })).toBe(golden(`options.${id}.txt`));
  });

  it("gives the cURL command of a JSON POST exactly", () => {
    const source = { ...postSource("http://127.0.0.1:4567"), body: `{"a":"it's"}` };
    expect(snippet("curl", source)).toBe(
      [
        "curl --request POST \\",
        "  --url 'http://127.0.0.1:4567/echo' \\",
        "  --location \\",
        "  --header 'Content-Type: application/json' \\",
        "  --header 'User-Agent: Quelvar' \\",
        `  --data-raw '{"a":"it'\\''s"}'`,
      ].join("\n"),
    );
  });
});

describe("options in every language", () => {
  // What each language writes for redirects left alone and for a time-out of 1500 ms (Ruby has no
  // redirect option: it never follows).
  const noRedirects: Record<LanguageId, string | null> = {
    curl: null,
    httpie: null,
    powershell: "-MaximumRedirection 0",
    fetch: 'redirect: "manual"',
    axios: "maxRedirects: 0",
    python: "allow_redirects=False",
    go: "return http.ErrUseLastResponse",
    java: null,
    kotlin: ".followRedirects(false)",
    csharp: "new HttpClientHandler { AllowAutoRedirect = false }",
    php: "CURLOPT_FOLLOWLOCATION => false,",
    ruby: null,
  };
  const following: Partial<Record<LanguageId, string>> = {
    curl: "--location",
    httpie: "--follow",
    java: ".followRedirects(HttpClient.Redirect.NORMAL)",
    php: "CURLOPT_FOLLOWLOCATION => true,",
  };
  const timeout: Record<LanguageId, string> = {
    curl: "  --max-time 1.5 \\",
    httpie: "http --follow --timeout=1.5 POST",
    powershell: "-TimeoutSec 2",
    fetch: "signal: AbortSignal.timeout(1500)",
    axios: "timeout: 1500",
    python: "timeout=1.5",
    go: "Timeout: 1500 * time.Millisecond,",
    java: ".timeout(Duration.ofMillis(1500))",
    kotlin: ".callTimeout(1500, TimeUnit.MILLISECONDS)",
    csharp: "client.Timeout = TimeSpan.FromMilliseconds(1500);",
    php: "CURLOPT_TIMEOUT_MS => 1500,",
    ruby: "open_timeout: 1.5, read_timeout: 1.5",
  };

  it.each(ids)("%s: redirects off", (id) => {
    const off = snippet(id, postSource(), { followRedirects: false });
    const on = snippet(id, postSource());
    if (noRedirects[id] !== null) {
      expect(off).toContain(noRedirects[id]);
      expect(on).not.toContain(noRedirects[id]);
    }
    if (following[id]) {
      expect(on).toContain(following[id]);
      expect(off).not.toContain(following[id]);
    }
    if (id === "ruby") expect(off).toBe(on);
  });

  it.each(ids)("%s: a time-out of 1500 ms", (id) => {
    expect(snippet(id, postSource(), { timeoutMs: 1500 })).toContain(timeout[id]);
    expect(snippet(id, postSource())).not.toMatch(/timeout|max-time|TimeoutSec|TimeUnit/i);
  });

  it("rounds PowerShell's seconds up and writes fractions elsewhere", () => {
    expect(snippet("powershell", postSource(), { timeoutMs: 1001 })).toContain("-TimeoutSec 2");
    expect(snippet("powershell", postSource(), { timeoutMs: 3000 })).toContain("-TimeoutSec 3");
    expect(snippet("python", postSource(), { timeoutMs: 250 })).toContain("timeout=0.25");
  });

  it.each(ids)("%s: the trimmed body is the one sent", (id) => {
    const source = { ...postSource(), body: '{\n  "a": "x y",\n  "b": [1, 2]\n}' };
    const text = snippet(id, source, { trimBody: true });
    const trimmed = '{"a":"x y","b":[1,2]}';
    const literal = text.includes(trimmed) || text.includes(JSON.stringify(trimmed)) || text.includes(trimmed.replaceAll('"', '""'));
    expect(literal).toBe(true);
    expect(snippet(id, source)).not.toContain("[1,2]");
  });

  it.each(ids)("%s: HEAD and GET with a body leave the body out", (id) => {
    for (const method of ["HEAD", "GET"]) {
      const text = snippet(id, { ...postSource(), method, body: "SECRETBODY" });
      expect(text).not.toContain("SECRETBODY");
    }
  });

  it("sends HEAD without waiting for a body in cURL and PHP", () => {
    expect(snippet("curl", { ...getSource(), method: "HEAD" })).toContain("  --head \\");
    expect(snippet("php", { ...getSource(), method: "HEAD" })).toContain("CURLOPT_NOBODY => true,");
    expect(snippet("curl", getSource())).not.toMatch(/--head( \\|$)/m);
  });

  it.each([
    ["PATCH", "request = Net::HTTP::Patch.new(uri)", 'http.NewRequest("PATCH", url, payload)'],
    ["PURGE", "request = Net::HTTPGenericRequest.new('PURGE', true, true, uri)", 'http.NewRequest("PURGE", url, payload)'],
  ])("Ruby and Go: %s", (method, ruby, go) => {
    expect(snippet("ruby", { ...postSource(), method })).toContain(ruby);
    expect(snippet("go", { ...postSource(), method })).toContain(go);
  });

  it("writes a bodiless generic Ruby request and use_ssl only for https", () => {
    expect(snippet("ruby", { ...getSource(), method: "PURGE" })).toContain("Net::HTTPGenericRequest.new('PURGE', false, true, uri)");
    expect(snippet("ruby", { ...getSource(), url: "https://api.example/x" })).toContain("Net::HTTP.start(uri.hostname, uri.port, use_ssl: true) do |http|");
    expect(snippet("ruby", getSource())).not.toContain("use_ssl");
  });

  it("uses Go's default client only without a time-out and with redirects followed, and pads the client's fields", () => {
    const plain = snippet("go", getSource());
    expect(plain).toContain("\tres, err := http.DefaultClient.Do(req)");
    expect(plain.split("\n").filter((l) => l.startsWith(" "))).toEqual([]);
    const both = snippet("go", getSource(), { timeoutMs: 1500, followRedirects: false });
    expect(both).not.toContain("DefaultClient");
    expect(both).toContain("\t\tTimeout:       1500 * time.Millisecond,\n\t\tCheckRedirect: func(req *http.Request, via []*http.Request) error {");
    expect(both).toContain('\t"net/http"\n\t"time"\n)');
    expect(snippet("go", getSource(), { timeoutMs: 5 })).toContain("\t\tTimeout: 5 * time.Millisecond,");
  });

  it("indents by the chosen unit", () => {
    expect(snippet("curl", getSource(), { indentCount: 4 })).toContain("\n    --url ");
    expect(snippet("python", getSource(), { indentType: "tab", indentCount: 1 })).toContain('\n\t"Accept": "application/json"');
    expect(snippet("go", getSource(), { indentType: "space", indentCount: 2 })).toContain('\n  url := ');
  });

  it("leaves headers a language sets itself out of Java and content headers out of C#", () => {
    const source = {
      ...postSource(),
      headers: [...postSource().headers, { name: "Content-Length", value: "9" }, { name: "Host", value: "h" }, { name: "Connection", value: "close" }],
    };
    const java = snippet("java", source);
    expect(java).not.toMatch(/"(Content-Length|Host|Connection)"/);
    expect(java).toContain('.header("Content-Type", "application/json")');
    const csharp = snippet("csharp", source);
    expect(csharp).not.toMatch(/TryAddWithoutValidation\("(Content-Type|Content-Length)"/);
    expect(csharp).toContain('TryAddWithoutValidation("Host", "h")');
    const powershell = snippet("powershell", source);
    expect(powershell).not.toContain("'Content-Type' =");
    expect(powershell).toContain("-ContentType 'application/json'");
  });

  it("sends an empty body where OkHttp needs one and imports only what Kotlin uses", () => {
    const post = snippet("kotlin", { ...getSource(), method: "POST" });
    expect(post).toContain('val body = "".toRequestBody()');
    expect(post).toContain('.method("POST", body)');
    expect(post).not.toContain("toMediaType");
    const built = snippet("kotlin", getSource(), { timeoutMs: 10 });
    expect(built).toContain("import java.util.concurrent.TimeUnit");
    expect(built).toContain("val client = OkHttpClient.Builder()\n    .callTimeout(10, TimeUnit.MILLISECONDS)\n    .build()");
  });

  it.each(ids)("%s: no line ends in a blank and no blank line ends the text", (id) => {
    for (const change of [{}, { timeoutMs: 1500, followRedirects: false }]) {
      const text = snippet(id, postSource(), change);
      expect(text.split("\n").filter((l) => /[ \t]$/.test(l))).toEqual([]);
      expect(text).toBe(text.trimEnd());
    }
  });
});
