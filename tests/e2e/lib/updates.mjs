// A local update server for the window's updater tests: a test CA made with openssl, two minisign
// key pairs made with `minisign -G -W`, and the updater tests' HTTPS server on an ephemeral
// loopback port serving a manifest and signed packages, with its request log.
import { spawn, execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { machine, tmpdir } from "node:os";
import { join } from "node:path";
import { repo } from "./env.mjs";

export const manifestPath = "/download/desktop/latest/latest.json";
export const platform = `linux-${machine()}`;

export function sha256(path) {
  return createHash("sha256").update(readFileSync(path)).digest("hex");
}

function tool(name, args) {
  execFileSync(name, args, { stdio: ["ignore", "pipe", "pipe"] });
}

export class UpdateServer {
  static async start() {
    const s = new UpdateServer();
    s.dir = mkdtempSync(join(tmpdir(), "quelvar-e2e-updates-"));
    chmodSync(s.dir, 0o755);  // an unprivileged program reads the CA file here
    mkdirSync(join(s.dir, "www/download/desktop/latest"), { recursive: true });
    mkdirSync(join(s.dir, "www/packages"), { recursive: true });
    tool(join(repo, "tests/peers/make_certs.sh"), [s.dir]);
    for (const key of ["main", "other"]) {
      tool("minisign", ["-G", "-W", "-p", join(s.dir, `${key}.pub`), "-s", join(s.dir, `${key}.key`)]);
    }
    s.log = join(s.dir, "requests.log");
    s.server = spawn("python3", [join(repo, "src/shell/updater/tests/https_server.py"), join(s.dir, "www"),
      join(s.dir, "good.pem"), join(s.dir, "good.key"), s.log], { stdio: ["ignore", "pipe", "inherit"] });
    const port = await new Promise((resolve, reject) => {
      let out = "";
      s.server.stdout.on("data", (chunk) => {
        out += chunk;
        if (out.includes("\n")) resolve(out.split("\n")[0].trim());
      });
      s.server.once("exit", () => reject(new Error("the HTTPS server did not start")));
    });
    s.origin = `https://127.0.0.1:${port}`;
    return s;
  }

  // What a test build started with --test-mode reads instead of its compiled settings.
  env() {
    return {
      QUELVAR_TEST_UPDATER_ENDPOINT: this.origin + manifestPath,
      QUELVAR_TEST_UPDATER_PUBKEY: readFileSync(join(this.dir, "main.pub")).toString("base64"),
      QUELVAR_TEST_CA_FILE: join(this.dir, "ca.pem"),
    };
  }

  // A key's id as the program names it: sixteen upper-case hex digits (minisign leaves out
  // leading zeros in its comment line).
  keyId(key) {
    const id = /public key ([0-9A-F]+)/.exec(readFileSync(join(this.dir, `${key}.pub`), "utf8"))[1];
    return id.padStart(16, "0");
  }

  // Serves `content` as /packages/NAME, signed with `key` (legacy: `minisign -S -l`); `serve`
  // adds the server's markers ("nolength", "truncate"). Its manifest entry {url, signature}.
  publish(name, content, { key = "main", legacy = false, serve = [] } = {}) {
    const file = join(this.dir, "www/packages", name);
    writeFileSync(file, content);
    for (const marker of ["nolength", "truncate"]) rmSync(`${file}.${marker}`, { force: true });
    for (const marker of serve) writeFileSync(`${file}.${marker}`, "");
    const signature = `${file}.minisig`;
    tool("minisign", ["-S", ...(legacy ? ["-l"] : []), "-s", join(this.dir, `${key}.key`), "-m", file, "-x", signature,
      "-t", `quelvar ${name} ${platform}`]);
    return { url: `${this.origin}/packages/${name}`, signature: readFileSync(signature, "utf8"), file };
  }

  // Serves the manifest `value` (an object, or text as it is), or only the status `status`.
  offer(value, { status } = {}) {
    const file = join(this.dir, "www", manifestPath);
    rmSync(`${file}.status`, { force: true });
    if (status !== undefined) writeFileSync(`${file}.status`, String(status));
    writeFileSync(file, typeof value === "string" ? value : JSON.stringify(value));
  }

  // The request lines ("GET /path") since the last call.
  takeLog() {
    if (!existsSync(this.log)) return [];
    const lines = readFileSync(this.log, "utf8").split("\n").filter(Boolean);
    writeFileSync(this.log, "");
    return lines;
  }

  async stop() {
    this.server?.kill();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// A directory holding a copy of `program` as "quelvar": the file an update replaces.
export function programCopy(program) {
  const dir = mkdtempSync(join(tmpdir(), "quelvar-e2e-app-"));
  chmodSync(dir, 0o755);
  const copy = join(dir, "quelvar");
  copyFileSync(program, copy);
  chmodSync(copy, 0o755);
  return { dir, copy, remove: () => rmSync(dir, { recursive: true, force: true }) };
}
