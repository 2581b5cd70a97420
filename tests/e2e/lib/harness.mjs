// The shared end-to-end harness: one program under WebKitWebDriver per test file, with a session
// bus and a fresh HOME of its own, recorder handlers standing in for the system's browser, mail
// and phone handlers, H.invoke through the page's host object, and a local HTTP peer.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { freshUser, programs } from "./env.mjs";
import { Driver } from "./webdriver.mjs";
import { sleep } from "./x11.mjs";

export const recordedSchemes = ["http", "https", "mailto", "tel"];

// A .desktop file and a script per scheme; each launch appends "SCHEME ARGUMENT" to recorded.log.
function installRecorders(user) {
  const apps = join(user.dirs.data, "applications");
  mkdirSync(apps, { recursive: true });
  const log = join(user.dirs.home, "recorded.log");
  const script = join(user.dirs.home, "record.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s %s\\n' "$1" "$2" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const defaults = ["[Default Applications]"];
  for (const scheme of recordedSchemes) {
    const name = `quelvar-recorder-${scheme}.desktop`;
    writeFileSync(
      join(apps, name),
      `[Desktop Entry]\nType=Application\nName=Recorder ${scheme}\nExec=${script} ${scheme} %u\n` +
        `MimeType=x-scheme-handler/${scheme};\nNoDisplay=true\n`,
    );
    defaults.push(`x-scheme-handler/${scheme}=${name}`);
  }
  writeFileSync(join(user.dirs.config, "mimeapps.list"), defaults.join("\n") + "\n");
  return log;
}

// A script that starts the program and writes its exit status to a file, since WebKitWebDriver
// (not the test) is the program's parent.
function installStatusWrapper(user, program) {
  const wrapper = join(user.dirs.home, "run-program.sh");
  const status = join(user.dirs.home, "exit-status");
  writeFileSync(wrapper, `#!/bin/sh\n'${program}' "$@"\necho $? > '${status}'\n`);
  chmodSync(wrapper, 0o755);
  return { wrapper, status };
}

export class Harness {
  // Starts `program` (build/quelvar by default) with `args` and waits for its page; `user` is a
  // user kept from an earlier run (see stop), else a fresh one.
  static async start({ program = programs.app, args = [], recordExit = false, user } = {}) {
    const h = new Harness();
    h.user = user ?? freshUser();
    h.user.env.GDK_SCALE = "1";
    h.recordLog = installRecorders(h.user);
    let binary = program;
    if (recordExit) {
      const { wrapper, status } = installStatusWrapper(h.user, program);
      binary = wrapper;
      h.statusFile = status;
    }
    h.driver = await Driver.start(h.user.env, { ownBus: true });
    await h.driver.open(binary, args);
    await h.driver.setTimeouts();
    await h.driver.waitFor("return document.readyState === 'complete';");
    return h;
  }

  // Runs `body` (an async function body with `args`) in the page.
  run(body, ...args) {
    return this.driver.run(body, ...args);
  }

  // {ok: true, value} or {ok: false, error, errorType}, as the page's invoke settled.
  async invoke(cmd, args = {}) {
    const script = `const done = arguments[arguments.length - 1];
      const host = window.__QUELVAR_HOST__;
      if (!host) { done({ ok: false, error: "no host object", errorType: "none" }); return; }
      host.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: typeof error === "string" ? error : String(error), errorType: typeof error }));`;
    return this.driver.request("POST", this.driver.sessionPath("/execute/async"), { script, args: [cmd, args] });
  }

  // A WebDriver click (a user's gesture) on the first element matching `selector`.
  async click(selector) {
    const element = await this.driver.request("POST", this.driver.sessionPath("/element"), { using: "css selector", value: selector });
    const id = Object.values(element)[0];
    await this.driver.request("POST", this.driver.sessionPath(`/element/${id}/click`), {});
  }

  // The recorder handlers' lines so far: "SCHEME ARGUMENT".
  recorded() {
    return existsSync(this.recordLog) ? readFileSync(this.recordLog, "utf8").split("\n").filter(Boolean) : [];
  }

  async waitRecorded(count, seconds = 30) {
    for (let i = 0; i < seconds * 10 && this.recorded().length < count; i++) await sleep(100);
    return this.recorded();
  }

  // The program's exit status once it ended (with `recordExit`).
  async exitStatus(seconds = 60) {
    for (let i = 0; i < seconds * 10; i++) {
      if (existsSync(this.statusFile)) {
        const text = readFileSync(this.statusFile, "utf8").trim();
        if (text !== "") return Number(text);
      }
      await sleep(100);
    }
    throw new Error("the program did not end");
  }

  // Ends the program; with `keepUser` its homes stay for a relaunch, and the caller removes them.
  async stop({ keepUser = false } = {}) {
    await this.driver?.quit();
    if (!keepUser) await this.user?.remove();
  }
}

// A local HTTP peer on an ephemeral loopback port: `routes` maps a path to [type, body].
export async function startPeer(routes) {
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    const route = routes[req.url.split("?")[0]];
    if (!route) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, { "Content-Type": route[0] });
    res.end(route[1]);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}
