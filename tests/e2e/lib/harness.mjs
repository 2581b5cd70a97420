// The shared end-to-end harness: one program under WebKitWebDriver per test file, with a session
// bus and a fresh HOME of its own, recorder handlers standing in for the system's browser, mail
// and phone handlers, H.invoke through the page's host object, and a local HTTP peer.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { freshUser, programs } from "./env.mjs";
import { Driver } from "./webdriver.mjs";
import { closeByWindowManager, run, sleep, waitForWindow, waitGone, windowPid } from "./x11.mjs";

export const recordedSchemes = ["http", "https", "mailto", "tel"];
// WebDriver's key values of the modifier keys.
export const keys = { control: "\uE009", shift: "\uE008", alt: "\uE00A", meta: "\uE03D" };

// A .desktop file and a script per scheme; each launch appends "SCHEME ARGUMENT" to recorded.log.
// With `browser`, an http or https address is then also fetched by curl, following redirects, as
// a browser would (an OAuth sign-in that ends at a loopback callback).
function installRecorders(user, browser) {
  const apps = join(user.dirs.data, "applications");
  mkdirSync(apps, { recursive: true });
  const log = join(user.dirs.home, "recorded.log");
  const script = join(user.dirs.home, "record.sh");
  const fetch = browser ? `case "$1" in http|https) curl -sS --noproxy '*' -L -o /dev/null "$2" ;; esac\n` : "";
  writeFileSync(script, `#!/bin/sh\nprintf '%s %s\\n' "$1" "$2" >> '${log}'\n${fetch}`);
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

// A script that starts the program as WebKitWebDriver's child: with `statusFile`, it writes the
// program's exit status there (the test is not the parent); with `user` ({uid, gid}), the program
// runs as that unprivileged user.
function installWrapper(user, program, { statusFile, as }) {
  const wrapper = join(user.dirs.home, "run-program.sh");
  const drop = as ? `setpriv --reuid=${as.uid} --regid=${as.gid} --clear-groups -- ` : "";
  const status = statusFile ? `\necho $? > '${statusFile}'` : "";
  writeFileSync(wrapper, `#!/bin/sh\n${drop}'${program}' "$@"${status}\n`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

export class Harness {
  // Starts `program` (build/quelvar by default) with `args` and waits for its page. `user` is a
  // user kept from an earlier run (see stop), else a fresh one; `env` adds to its environment;
  // `as` ({uid, gid}) runs the program as that unprivileged user, who then owns the home;
  // `browser` makes the http and https recorders fetch the address with curl (see installRecorders);
  // `fixedAgentPorts` gives a fresh user's agent the machine's fixed ports (see freshUser).
  static async start({ program = programs.app, args = [], recordExit = false, user, env = {}, as = null, browser = false, fixedAgentPorts = false } = {}) {
    const h = new Harness();
    h.user = user ?? freshUser({ fixedAgentPorts });
    Object.assign(h.user.env, { GDK_SCALE: "1" }, env);
    h.recordLog = installRecorders(h.user, browser);
    let binary = program;
    if (recordExit) h.statusFile = join(h.user.dirs.home, "exit-status");
    if (recordExit || as) binary = installWrapper(h.user, program, { statusFile: h.statusFile, as });
    if (as) run("chown", ["-R", `${as.uid}:${as.gid}`, h.user.dirs.home]);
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

  // Points the page at the server `apiUrl`, stores the `session` record (and the active
  // workspace, when given) and reloads: the window starts past sign-in.
  signIn(apiUrl, session, workspaceId) {
    return this.run(
      `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
       localStorage.setItem("movrane.authSession", args[1]);
       if (args[2]) localStorage.setItem("movrane.activeWorkspaceId", args[2]);
       location.reload();
       return true;`,
      apiUrl,
      session,
      workspaceId ?? null,
    );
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

  // A WebDriver click on the first element matching `selector`, with `keys` (WebDriver key
  // values, such as keys.control) held down around it.
  async clickWith(selector, { keys: held = [] } = {}) {
    const element = await this.driver.request("POST", this.driver.sessionPath("/element"), { using: "css selector", value: selector });
    const pause = { type: "pause", duration: 0 };
    const waits = held.map(() => pause);
    const actions = [
      { type: "key", id: "keyboard", actions: [...held.map((value) => ({ type: "keyDown", value })), pause, pause, pause,
        ...held.map((value) => ({ type: "keyUp", value }))] },
      { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [...waits,
        { type: "pointerMove", origin: element, x: 0, y: 0 }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 },
        ...waits] },
    ];
    await this.driver.request("POST", this.driver.sessionPath("/actions"), { actions });
    await this.driver.request("DELETE", this.driver.sessionPath("/actions"));
  }

  // A click of the X pointer button `button` (2 is the middle one) on the middle of the first
  // element matching `selector`, as the window system delivers it: WebKitWebDriver's pointer
  // actions release every button as the primary one, so they cannot make another button's click.
  async xClick(selector, button) {
    const [x, y] = await this.run(`const box = document.querySelector(args[0]).getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`, selector);
    const [id] = await waitForWindow();
    run("xdotool", ["mousemove", "--window", id, String(x), String(y), "click", String(button)]);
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

  // Closes the window as a user does (so WebKit writes the page's storage out), then starts the
  // program again for the same user under the same WebDriver; answers the new window's id.
  async relaunch(program = programs.app) {
    const [id] = await waitForWindow();
    const pid = windowPid(id);
    closeByWindowManager(id);
    await waitGone(pid);
    await this.driver.close();
    await this.driver.open(program);
    await this.driver.setTimeouts();
    await this.driver.waitFor("return document.readyState === 'complete';");
    return (await waitForWindow())[0];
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
