// A small W3C WebDriver client for WebKitWebDriver, which launches one of our programs with
// --test-mode and drives its main web view.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { sleep } from "./x11.mjs";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {}

export class Driver {
  // With `ownBus`, the driver and every program it starts get a session bus of their own, and
  // quitting ends the whole process group.
  static async start(env, { ownBus = false } = {}) {
    const port = await freePort();
    const command = ["WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"];
    const child = ownBus
      ? spawn("dbus-run-session", ["--", ...command], { env, stdio: ["ignore", "ignore", "pipe"], detached: true })
      : spawn(command[0], command.slice(1), { env, stdio: ["ignore", "ignore", "pipe"] });
    child.ownGroup = ownBus;
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const driver = new Driver(`http://127.0.0.1:${port}`, child, () => stderr);
    for (let i = 0; i < 100; i++) {
      try {
        await driver.request("GET", "/status");
        return driver;
      } catch {
        await sleep(100);
      }
    }
    child.kill();
    throw new Error(`WebKitWebDriver did not start: ${stderr}`);
  }

  constructor(base, child, stderr) {
    this.base = base;
    this.child = child;
    this.stderr = stderr;
    this.session = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  // Starts `binary --test-mode ...args` (without the flag when `testMode` is false) and attaches
  // to its main web view.
  async open(binary, args = [], { testMode = true } = {}) {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: testMode ? ["--test-mode", ...args] : args } },
      },
    });
    this.session = value.sessionId;
    return value;
  }

  sessionPath(path) {
    return `/session/${this.session}${path}`;
  }

  // Runs `body` as an async function in the page; its arguments are `args`; resolves with its value.
  async run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`;
    const result = await this.request("POST", this.sessionPath("/execute/async"), { script, args });
    if (!result.ok) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  async waitFor(body, seconds = 30) {
    for (let i = 0; i < seconds * 5; i++) {
      if (await this.run(body)) return;
      await sleep(200);
    }
    throw new Error(`timed out waiting for: ${body}`);
  }

  async setTimeouts() {
    await this.request("POST", this.sessionPath("/timeouts"), { script: 60000 });
  }

  async sendFile(selector, path) {
    const element = await this.request("POST", this.sessionPath("/element"), { using: "css selector", value: selector });
    const id = Object.values(element)[0];
    await this.request("POST", this.sessionPath(`/element/${id}/value`), { text: path });
  }

  async close() {
    if (this.session) {
      await this.request("DELETE", this.sessionPath("")).catch(() => {});
      this.session = null;
    }
  }

  async quit() {
    await this.close();
    if (this.child.ownGroup) {
      try {
        process.kill(-this.child.pid, "SIGTERM");
      } catch {}
    } else {
      this.child.kill();
    }
    await new Promise((done) => (this.child.exitCode !== null ? done() : this.child.once("exit", done)));
  }
}
