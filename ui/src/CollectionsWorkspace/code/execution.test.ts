// @vitest-environment node
// The runnable snippets, run for real: each is saved exactly as Copy gives it and run by its own
// interpreter against the recording peer, which must receive the request the snippet describes.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { defaultAuthFields, readRequestSettings } from "../../requests/model";
import { startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { generateSnippet } from "./generators";
import { defaultOptions, type LanguageId, type SnippetOptions } from "./languages";
import { snippetRequest, type SnippetRequest, type SnippetSource } from "./snippetRequest";
import { snippetSource } from "./source";
import { postBody } from "./testing/fixtures";

interface Entry {
  method: string;
  path: string;
  url: string;
  headers: Record<string, string>;
  body: string;
}

interface Runner {
  file: string;
  command: string;
  args: (file: string) => string[];
}

const runners: Partial<Record<LanguageId, Runner>> = {
  curl: { file: "snippet.sh", command: "bash", args: (f) => [f] },
  httpie: { file: "snippet.sh", command: "bash", args: (f) => [f] },
  fetch: { file: "snippet.mjs", command: process.execPath, args: (f) => [f] },
  axios: { file: "snippet.mjs", command: process.execPath, args: (f) => [f] },
  // Debian's interpreter with python3-requests, never another one found first on PATH.
  python: { file: "snippet.py", command: "/usr/bin/python3", args: (f) => [f] },
  php: { file: "snippet.php", command: "php", args: (f) => [f] },
  ruby: { file: "snippet.rb", command: "ruby", args: (f) => [f] },
  java: { file: "Main.java", command: "java", args: (f) => [f] },
  go: { file: "main.go", command: "go", args: (f) => ["run", f] },
};

interface Outcome {
  code: number | null;
  stdout: string;
  stderr: string;
}

// Far above any run here; a snippet whose time-out fails would end after the peer's 5 s instead.
const limitMs = 90_000;

function run(language: LanguageId, text: string, dir: string): Promise<Outcome> {
  const runner = runners[language]!;
  const file = join(dir, runner.file);
  writeFileSync(file, text);
  return new Promise((done, fail) => {
    const child = spawn(runner.command, runner.args(file), {
      cwd: dir,
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, GOCACHE: join(tmpdir(), "quelvar-snippet-gocache"), GOFLAGS: "", GO111MODULE: "off" },
    });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (c: Buffer) => (stdout += c.toString()));
    child.stderr.on("data", (c: Buffer) => (stderr += c.toString()));
    const timer = setTimeout(() => child.kill("SIGKILL"), limitMs);
    child.on("error", fail);
    child.on("close", (code) => {
      clearTimeout(timer);
      done({ code, stdout, stderr });
    });
  });
}

const tricky = `it's "q" $HOME \`x\` back\\slash`;

async function postSource(base: string): Promise<SnippetSource> {
  const settings = readRequestSettings(
    JSON.stringify({
      http: {
        bodyMode: "raw",
        rawFormat: "JSON",
        authMode: "No auth",
        auth: defaultAuthFields(""),
        headers: [
          { id: "1", key: "Content-Type", value: "application/json", description: "", enabled: true },
          { id: "2", key: "X-Quote", value: tricky, description: "", enabled: true },
        ],
      },
    }),
  );
  const result = await snippetSource({
    draft: { protocol: "HTTP", method: "POST", url: `${base}/echo?id=1&q=$x`, body: postBody },
    settings,
    chain: [],
    variables: {},
    resolve: false,
  });
  if (!result.ok) throw new Error(result.message);
  return result.source;
}

const getSource = (base: string, path = "/items?id=1"): SnippetSource => ({
  method: "GET",
  url: `${base}${path}`,
  headers: [
    { name: "Accept", value: "application/json" },
    { name: "X-Trace", value: "a b" },
  ],
  body: "",
});

function expectDelivered(entry: Entry | undefined, request: SnippetRequest, outcome: Outcome) {
  expect(entry, outcome.stderr).toBeDefined();
  expect(entry!.method).toBe(request.method);
  expect(`http://127.0.0.1:${new URL(request.url).port}${entry!.url}`).toBe(request.url);
  for (const h of request.headers) expect(entry!.headers[h.name.toLowerCase()], h.name).toBe(h.value);
  expect(entry!.body).toBe(request.hasBody ? request.body : "");
}

// One run at a time, so compilers do not crowd the machine; each test has its own peer and folder.
describe.each(Object.keys(runners) as LanguageId[])("%s snippet against the peer", (language) => {
  const options = (change: Partial<SnippetOptions> = {}) => ({ ...defaultOptions(language), ...change });

  async function withPeer(test: (peer: ScriptedPeer<Entry>, exchange: (request: SnippetRequest) => Promise<{ outcome: Outcome; entries: Entry[] }>) => Promise<void>) {
    const peer = await startScriptedPeer<Entry>("request_peer.mjs");
    const dir = mkdtempSync(join(tmpdir(), `quelvar-snippet-${language}-`));
    // The axios snippet imports 'axios' as a user's project would: from a node_modules beside it.
    symlinkSync(resolve(process.cwd(), "node_modules"), join(dir, "node_modules"));
    const exchange = async (request: SnippetRequest) => {
      const before = (await peer.log()).length;
      const outcome = await run(language, generateSnippet(language, request), dir);
      return { outcome, entries: (await peer.log()).slice(before) };
    };
    try {
      await test(peer, exchange);
    } finally {
      await peer.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  }

  it("delivers a JSON POST with quotes, a dollar and a backslash as written", { timeout: limitMs }, () =>
    withPeer(async (peer, exchange) => {
      const request = snippetRequest(await postSource(peer.url), options());
      expect(request.headers.map((h) => h.name)).toEqual(["Content-Type", "X-Quote", "User-Agent"]);
      const { outcome, entries } = await exchange(request);
      expect(outcome.code, outcome.stderr).toBe(0);
      expect(entries).toHaveLength(1);
      expectDelivered(entries[0], request, outcome);
      // The programs print the peer's status first; the two commands print only the answer.
      if (language !== "curl" && language !== "httpie") expect(outcome.stdout).toMatch(/^200\b/);
    }));

  it("delivers a GET with its headers and no body", { timeout: limitMs }, () =>
    withPeer(async (peer, exchange) => {
      const request = snippetRequest(getSource(peer.url), options());
      const { outcome, entries } = await exchange(request);
      expect(outcome.code, outcome.stderr).toBe(0);
      expect(entries).toHaveLength(1);
      expectDelivered(entries[0], request, outcome);
    }));

  it("follows a redirect only when asked", { timeout: limitMs }, () =>
    withPeer(async (peer, exchange) => {
      const off = await exchange(snippetRequest(getSource(peer.url, "/r302"), options({ followRedirects: false })));
      expect(off.entries.map((e) => e.path), off.outcome.stderr).toEqual(["/r302"]);
      if (language === "fetch") expect(off.outcome.stdout.startsWith("302")).toBe(true);
      if (language === "ruby") return; // Net::HTTP never follows; Ruby has no redirect option.
      const on = await exchange(snippetRequest(getSource(peer.url, "/r302"), options()));
      expect(on.entries.map((e) => e.path), on.outcome.stderr).toEqual(["/r302", "/echo"]);
    }));

  it("gives up on a head that comes after its 500 ms time-out", { timeout: limitMs }, () =>
    withPeer(async (peer, exchange) => {
      const { outcome } = await exchange(snippetRequest(getSource(peer.url, "/slow-head"), options({ timeoutMs: 500 })));
      // PHP's curl_exec fails without an exception, so its status reads 0.
      const failed = outcome.code !== 0 || /^0\b/.test(outcome.stdout);
      expect(failed, `exit ${outcome.code}: ${outcome.stdout}`).toBe(true);
      expect(outcome.stdout).not.toMatch(/^200\b/);
    }));
});
