// Updates, what's new and quelvar links where the user meets them, in the real window: a copy of
// the program checks the local update server four seconds after the frame shows, the dialog
// installs (or refuses) signed packages, a Snap install never asks, the what's-new dialog after an
// update, and links from later launches and from the program's own command line.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { programs } from "./lib/env.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";
import { UpdateServer, platform, programCopy, sha256 } from "./lib/updates.mjs";
import { waitForWindow, waitUntil, windowPid } from "./lib/x11.mjs";

let server;
let standin;

before(async () => {
  server = await UpdateServer.start();
  standin = await startStandin();
  standin.state.tokens.add("tok");
});

after(async () => {
  await server?.stop();
  await standin?.close();
});

function manifest(version, entry, notes = "Fixes") {
  return { version, notes, platforms: { [platform]: { url: entry.url, signature: entry.signature } } };
}

const frameShown = `return document.querySelector(".frame") !== null;`;

/** A copy of the program past sign-in; `env` adds to the update server's settings. */
async function startSignedIn({ env = {}, args = [] } = {}) {
  const app = programCopy(programs.app);
  const H = await Harness.start({ program: app.copy, env: { ...server.env(), ...env }, args });
  await signInWindow(H, standin.apiUrl);
  await H.driver.waitFor(frameShown);
  return { H, app };
}

const dialogText = (H) => H.run(`return document.querySelector(".update-dialog")?.innerText ?? null;`);
const aboutText = (H) => H.run(`return document.querySelector(".about-updates")?.innerText ?? null;`);
const clickButton = (H, scope, label) =>
  H.run(`const b = [...document.querySelectorAll(args[0] + " button")].find((x) => x.textContent === args[1]);
    if (!b) throw new Error("no button " + args[1]);
    b.click();
    return true;`, scope, label);

async function openAbout(H) {
  await H.click(".version-button");
  await H.driver.waitFor(`return document.querySelector(".about-updates") !== null;`);
}

// A local peer the page reports the dialog to on every change, so states that end with the
// process (the install right before the restart) are still seen by the test.
async function startDialogRecorder() {
  const records = [];
  const peer = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      try {
        records.push(JSON.parse(body));
      } catch {
        // Not a record of ours.
      }
      res.writeHead(204, { "Access-Control-Allow-Origin": "*" });
      res.end();
    });
  });
  await new Promise((done) => peer.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${peer.address().port}/`, records, close: () => new Promise((done) => peer.close(done)) };
}

function watchDialog(H, url) {
  return H.run(`const report = () => {
      const d = document.querySelector(".update-dialog");
      if (!d) return;
      const record = {
        text: d.innerText,
        buttons: [...d.querySelectorAll("button")].map((b) => [b.textContent, b.disabled]),
        indeterminate: d.querySelector('[role="progressbar"].indeterminate') !== null,
        percent: d.querySelector('[role="progressbar"]')?.getAttribute("aria-valuenow") ?? null,
      };
      fetch(args[0], { method: "POST", mode: "no-cors", body: JSON.stringify(record) }).catch(() => {});
    };
    new MutationObserver(report).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    return true;`, url);
}

describe("an offer the user puts off, then one signed with another key", () => {
  let H;
  let app;
  before(async () => {
    server.offer(manifest("1.0.2", server.publish("later", "#!/bin/sh\n")));
    ({ H, app } = await startSignedIn());
  });
  after(async () => {
    await H?.stop();
    app?.remove();
  });

  test("the quiet check shows the dialog; Later closes it; a check in About opens none and notes the time", async () => {
    await H.driver.waitFor(`return document.querySelector(".update-dialog") !== null;`);
    const text = await dialogText(H);
    for (const part of ["Update available", "Quelvar 1.0.2 is ready to install",
      "Restart to apply the update. Your workspace and drafts are saved before restarting.", "What's in this release", "Fixes"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
    await clickButton(H, ".update-dialog", "Later");
    await H.driver.waitFor(`return document.querySelector(".update-dialog") === null;`);

    await openAbout(H);
    assert.match(await aboutText(H), /Last checked\s+\S/);
    server.takeLog();
    await clickButton(H, ".about-updates", "Check for updates");
    await waitUntil("the manifest was asked again", () => server.takeLog().length > 0);
    await H.driver.waitFor(`return !document.querySelector(".about-updates button").disabled;`);
    assert.equal(await dialogText(H), null);
    const about = await aboutText(H);
    const lastChecked = await H.run(`return document.querySelector(".about-updates-last-checked").textContent;`);
    // A local date and time, this year's.
    assert.match(lastChecked, /\d{1,2}[:.]\d{2}/, about);
    assert.ok(lastChecked.includes(String(new Date().getFullYear())), lastChecked);
  });

  test("a package signed with the other key: the web site instead, and the copy stays as it was", async () => {
    const before = sha256(app.copy);
    server.offer(manifest("1.0.3", server.publish("other-key", "#!/bin/sh\n", { key: "other" })));
    await clickButton(H, ".about-updates", "Check for updates");
    await H.driver.waitFor(`return document.querySelector(".update-dialog")?.innerText.includes("Quelvar 1.0.3 is ready to install");`);
    await clickButton(H, ".update-dialog", "Update & Restart");
    await H.driver.waitFor(`return document.querySelector(".update-error") !== null;`);
    const text = await dialogText(H);
    assert.ok(text.includes("This version of Quelvar cannot install updates by itself. Download the new version from quelvar.example and install it over this one; your data stays."), text);
    assert.equal(text.includes("Update & Restart"), false);
    await clickButton(H, ".update-dialog", "Download from quelvar.example");
    assert.deepEqual(await H.waitRecorded(1), ["https https://quelvar.example/#download"]);
    assert.equal(sha256(app.copy), before);
  });
});

describe("installing from the dialog", () => {
  let recorder;
  before(async () => {
    recorder = await startDialogRecorder();
  });
  after(async () => {
    await recorder?.close();
  });

  // [what, how the package is served, what the dialog showed while it downloaded]
  const cases = [
    ["a good package: Installing…, both buttons disabled, the bar at 100%, then the new file runs", [],
      (records) => {
        const installing = records.filter((r) => r.buttons.some(([label]) => label === "Installing…"));
        assert.ok(installing.length > 0, JSON.stringify(records));
        for (const r of installing) assert.deepEqual(r.buttons, [["Later", true], ["Installing…", true]]);
        assert.ok(installing.some((r) => r.percent === "100" && r.text.includes("100%")), JSON.stringify(installing));
      }],
    ["a package without Content-Length: an indeterminate bar and Downloading…", ["nolength"],
      (records) => {
        const downloading = records.filter((r) => r.text.includes("Downloading the update."));
        assert.ok(downloading.length > 0, JSON.stringify(records));
        for (const r of downloading) assert.deepEqual([r.indeterminate, r.percent, r.text.includes("Downloading…")], [true, null, true]);
      }],
  ];
  for (const [what, serve, check] of cases) {
    test(what, async () => {
      const name = `pkg-${serve.join("-") || "good"}`;
      const marker = `${server.dir}/${name}.marker`;
      const content = `#!/bin/sh\nprintf '%s\\n' "$0" > '${marker}'\n# ${"y".repeat(400000)}\n`;
      server.offer(manifest("1.0.2", server.publish(name, content, { serve })));
      const { H, app } = await startSignedIn();
      try {
        await H.driver.waitFor(`return document.querySelector(".update-dialog") !== null;`);
        recorder.records.length = 0;
        await watchDialog(H, recorder.url);
        const [id] = await waitForWindow();
        const pid = windowPid(id);
        await clickButton(H, ".update-dialog", "Update & Restart");
        await waitUntil("the installed package ran", () => existsSync(marker));
        assert.equal(readFileSync(marker, "utf8").trim(), app.copy);
        assert.equal(sha256(app.copy), sha256(join(server.dir, "www/packages", name)));
        await waitUntil("the old process ended", () => {
          try {
            return readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /s, "").startsWith("Z");
          } catch {
            return true;
          }
        });
        check(recorder.records);
      } finally {
        await H.stop().catch(() => {});
        app.remove();
      }
    });
  }
});

describe("a Snap install, what's new, and links of later launches", () => {
  let H;
  let app;
  let env;
  before(async () => {
    server.offer(manifest("1.0.2", server.publish("snap", "#!/bin/sh\n")));
    server.takeLog();
    ({ H, app } = await startSignedIn({ env: { SNAP: "1" } }));
    const [id] = await waitForWindow();
    const bus = readFileSync(`/proc/${windowPid(id)}/environ`, "latin1").split("\0")
      .find((entry) => entry.startsWith("DBUS_SESSION_BUS_ADDRESS="));
    env = { ...H.user.env, DBUS_SESSION_BUS_ADDRESS: bus.slice("DBUS_SESSION_BUS_ADDRESS=".length) };
  });
  after(async () => {
    await H?.stop();
    app?.remove();
  });

  test("About says Snap updates it and how; the check is disabled and the update server was never asked", async () => {
    await openAbout(H);
    await H.driver.waitFor(`return document.querySelector(".about-updates-status")?.textContent === "Updates come from Snap";`);
    assert.equal(await H.run(`return document.querySelector(".about-updates-command")?.textContent;`), "To update, run sudo snap refresh quelvar.");
    assert.equal(await H.run(`return document.querySelector(".about-updates button").disabled;`), true);
    // The quiet check is over (it gave "managed"), so no request can follow from it.
    assert.deepEqual(server.takeLog(), []);
    assert.equal(await dialogText(H), null);
  });

  test("a fresh profile shows no what's new and stores the running version as seen", async () => {
    await H.driver.waitFor(`return localStorage.getItem("movrane.changelog.lastSeenVersion") === "1.0.1";`);
    assert.equal(await H.run(`return document.querySelector(".whats-new-dialog") === null;`), true);
  });

  test("after an update from 0.1.0: the newer notes; ticking the box and Got it store the version and switch it off", async () => {
    await H.run(`localStorage.setItem("movrane.changelog.lastSeenVersion", "0.1.0"); location.reload(); return true;`);
    await H.driver.waitFor(`return document.querySelector(".whats-new-dialog") !== null;`);
    const shown = await H.run(`const d = document.querySelector(".whats-new-dialog");
      return { title: d.querySelector("h2").textContent, versions: [...d.querySelectorAll(".whats-new-entry")].map((e) => e.querySelector("h3 span").textContent) };`);
    assert.deepEqual(shown, { title: "What's new in Quelvar 1.0.1", versions: ["v1.0.1", "v1.0.0"] });
    await H.click(".whats-new-opt-out input");
    await clickButton(H, ".whats-new-dialog", "Got it");
    await H.driver.waitFor(`return document.querySelector(".whats-new-dialog") === null;`);
    assert.deepEqual(await H.run(`return [localStorage.getItem("movrane.changelog.lastSeenVersion"), localStorage.getItem("movrane.changelog.whatsNewEnabled")];`),
      ["1.0.1", "false"]);
  });

  test("the manual event shows all three entries without the box; closing stores nothing", async () => {
    const before = await H.run(`return JSON.stringify(Object.entries(localStorage).filter(([k]) => k.startsWith("movrane.changelog.")));`);
    await H.run(`window.dispatchEvent(new Event("movrane:whats-new-manual")); return true;`);
    await H.driver.waitFor(`return document.querySelector(".whats-new-dialog") !== null;`);
    assert.deepEqual(await H.run(`const d = document.querySelector(".whats-new-dialog");
      return [d.querySelectorAll(".whats-new-entry").length, d.querySelector("input[type=checkbox]") === null];`), [3, true]);
    await clickButton(H, ".whats-new-dialog", "Got it");
    await H.driver.waitFor(`return document.querySelector(".whats-new-dialog") === null;`);
    assert.equal(await H.run(`return JSON.stringify(Object.entries(localStorage).filter(([k]) => k.startsWith("movrane.changelog.")));`), before);
  });

  test("links of later launches open their path as a new entry; a path of another kind changes nothing", async () => {
    await H.run(`window.__paths = [];
      window.addEventListener("popstate", () => window.__paths.push(location.pathname + location.search));
      return true;`);
    const launch = (link) => {
      const second = spawnSync(programs.app, [link], { env, encoding: "utf8", timeout: 60_000 });
      assert.deepEqual({ status: second.status, stderr: second.stderr }, { status: 0, stderr: "" }, link);
    };
    const lengthBefore = await H.run(`return history.length;`);
    launch("quelvar://workspaces/W/requests/R?tab=docs#x");
    await H.driver.waitFor(`return window.__paths.length >= 1;`);
    assert.equal(await H.run(`return window.__paths[0];`), "/workspaces/W/requests/R?tab=docs");
    assert.equal(await H.run(`return history.length;`), lengthBefore + 1);

    launch("quelvar:/settings");
    // The next link marks the end: the one before it opened nothing.
    launch("QUELVAR://requests/R");
    await H.driver.waitFor(`return window.__paths.includes("/requests/R");`);
    const paths = await H.run(`return window.__paths;`);
    assert.equal(paths.some((p) => p.startsWith("/settings")), false, paths.join(" "));
  });
});

test("a program started with a quelvar link opens its path", async () => {
  const app = programCopy(programs.app);
  const H = await Harness.start({ program: app.copy, env: server.env(), args: ["quelvar://workspaces/W"] });
  try {
    await H.driver.waitFor(`return location.pathname === "/workspaces/W";`);
  } finally {
    await H.stop();
    app.remove();
  }
});
