// The browser harness: per run one stand-in server, a loopback server of the hosted interface's
// build with this run's addresses written in (the build the runner made for all files, else one
// of its own) and a headless Debian Chromium; per test a fresh context with seeded storage that
// fails on any uncaught page error.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createTlsServer } from "node:https";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureGenerated } from "../../lib/generated.mjs";
import { startStandin } from "../../standin/standin.mjs";
import { buildInterface, builtInputs, placeholders, withInputs } from "./build.mjs";
import { chromiumFlags, chromiumPath } from "./chromium.mjs";

const ui = fileURLToPath(new URL("../../../ui/", import.meta.url));
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", `file://${ui}`).href);

export { chromiumFlags } from "./chromium.mjs";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".wasm": "application/wasm",
};

/** The hosted web app's built-in origin, which the desktop's agent always allows. */
export const appOrigin = "https://app.quelvar.example";

const textTypes = new Set([".html", ".js", ".css", ".svg", ".json", ".webmanifest"]);

/**
 * Serves a build (over TLS when `tls` holds a key and certificate) with the build inputs that
 * `inputs()` gives written into its text files; unknown paths get index.html, as the hosted
 * app's server does.
 */
function serveBuild(dir, tls, inputs) {
  const texts = new Map();
  const handler = (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://page").pathname));
    let file = join(dir, path);
    if (!file.startsWith(dir) || !isFile(file)) file = isFile(join(file, "index.html")) ? join(file, "index.html") : join(dir, "index.html");
    let body;
    if (textTypes.has(extname(file))) {
      if (!texts.has(file)) texts.set(file, withInputs(readFileSync(file, "utf8"), inputs()));
      body = texts.get(file);
    } else {
      body = readFileSync(file);
    }
    res.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" });
    res.end(body);
  };
  const server = tls ? createTlsServer(tls, handler) : createServer(handler);
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** A throw-away certificate for the app origin's host name, made in `dir`. */
function appCertificate(dir) {
  const host = new URL(appOrigin).hostname;
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", `/CN=${host}`,
    "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"), "-addext", `subjectAltName=DNS:${host}`], { stdio: "ignore" });
  return { key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) };
}

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/**
 * The build a run serves: the runner's (QUELVAR_BROWSER_BUILD) when it holds every page asked
 * for, else one made now. `own` says the run made it and removes it.
 */
async function interfaceBuild(extraPages) {
  const shared = process.env.QUELVAR_BROWSER_BUILD;
  if (shared && Object.values(extraPages).every((path) => builtInputs(shared).pages.includes(path))) return { dir: shared, own: false };
  const dir = mkdtempSync(join(tmpdir(), "quelvar-browser-"));
  ensureGenerated();
  await buildInterface(dir, extraPages);
  return { dir, own: true };
}

/**
 * Starts a run. `cloudApiUrl(standin)` chooses the address built in as the cloud address (the
 * stand-in's API address by default); `buildEnv(standin, pageOrigin)` sets further build inputs
 * (those named in build.mjs's placeholders); `pages` ({name: path below ui/}) adds test pages of
 * an area to the build, served at that path; `flags` are Chromium switches beyond the fixed ones
 * (a software WebGL, say). With `atAppOrigin` the build is served as the hosted web app, at
 * `appOrigin` (mapped onto the local server, with a throw-away certificate), so the agents on
 * this computer accept the page.
 */
export async function startRun({ cloudApiUrl = (s) => s.apiUrl, buildEnv = () => ({}), pages: extraPages = {}, atAppOrigin = false, flags = [] } = {}) {
  const build = await interfaceBuild(extraPages);
  const dir = build.dir;
  const certDir = atAppOrigin ? mkdtempSync(join(tmpdir(), "quelvar-browser-cert-")) : undefined;
  let inputs;
  const pages = await serveBuild(dir, certDir && appCertificate(certDir), () => inputs);
  const pageOrigin = atAppOrigin ? appOrigin : `http://127.0.0.1:${pages.address().port}`;
  const standin = await startStandin({ origins: [pageOrigin] });

  const overrides = buildEnv(standin, pageOrigin);
  for (const name of Object.keys(overrides)) {
    if (!(name in placeholders)) throw new Error(`${name} is not a build input a run can set (see build.mjs)`);
  }
  inputs = {
    ...builtInputs(dir).defaults,
    QUELVAR_CLOUD_API_URL: cloudApiUrl(standin),
    // The captcha stand-in: no test loads the provider's script.
    QUELVAR_TURNSTILE_SCRIPT_URL: `${standin.origin}/__standin/turnstile.js?render=explicit`,
    ...overrides,
  };
  withInputs("", inputs);  // a value that cannot be written in fails here, not on a request

  const mapped = atAppOrigin
    ? [`--host-resolver-rules=MAP ${new URL(appOrigin).hostname} 127.0.0.1:${pages.address().port}`, "--ignore-certificate-errors"]
    : [];
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...chromiumFlags, ...mapped, ...flags] });

  return {
    standin,
    pageOrigin,
    harnessUrl: `${pageOrigin}/src/test/harness/index.html`,
    /**
     * A fresh context and page. `storage` is written to local storage before any page script;
     * `initScripts` stand in for outside products, `routes` ([pattern, handler] pairs) answer
     * requests in place of a server; `context` holds Playwright's context options (`locale`,
     * `timezoneId`, ...); `beforeGoto(page)` runs before the first load (Playwright's clock is
     * installed there). Uncaught page errors fail `check()`.
     */
    async open(url, { storage = {}, initScripts = [], routes = [], context: contextOptions = {}, beforeGoto = async () => {} } = {}) {
      const context = await browser.newContext(contextOptions);
      await context.addInitScript((entries) => {
        // Pages without storage of their own (about:blank, data: addresses) get none.
        if (!window.location.protocol.startsWith("http")) return;
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      for (const script of initScripts) await context.addInitScript(script);
      for (const [pattern, handler] of routes) await context.route(pattern, handler);
      const page = await context.newPage();
      const pageErrors = [];
      page.on("pageerror", (error) => pageErrors.push(error));
      await beforeGoto(page);
      await page.goto(url);
      return {
        page,
        pageErrors,
        async close() {
          await context.close();
          if (pageErrors.length > 0) throw new Error(`uncaught page errors: ${pageErrors.map((e) => e.message).join("; ")}`);
        },
      };
    },
    async close() {
      await browser.close();
      await standin.close();
      await new Promise((resolve) => pages.close(resolve));
      if (build.own) rmSync(dir, { recursive: true, force: true });
      if (certDir) rmSync(certDir, { recursive: true, force: true });
    },
  };
}
