// What the page sees of later launches (direct, over gdbus, through xdg-open and the installed
// entry): the first quelvar link of each hand-over as "deep-link://new-url" and as the current
// link, over the real bus; and after plugin:process|restart, a later launch hands over to the
// new process.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { programs, repo } from "./lib/env.mjs";
import { Harness } from "./lib/harness.mjs";
import { activeWindow, alive, quelvarWindows, run, waitForWindow, waitUntil, windowPid } from "./lib/x11.mjs";

const busName = "com.movrane.desktop.SingleInstance";
let H;
let id;
let env;  // the test user's, on the program's own session bus

function busAddressOf(pid) {
  const line = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0")
    .find((entry) => entry.startsWith("DBUS_SESSION_BUS_ADDRESS="));
  return line.slice("DBUS_SESSION_BUS_ADDRESS=".length);
}

function gdbus(args) {
  return run("gdbus", ["call", "--session", ...args], { env });
}
const nameOwnerPid = () => Number(/\(uint32 (\d+),\)/.exec(gdbus(["--dest", "org.freedesktop.DBus", "--object-path",
  "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", busName]))[1]);
const received = () => H.run("return window.__handedOver;");

before(async () => {
  H = await Harness.start();
  [id] = await waitForWindow();
  env = { ...H.user.env, DBUS_SESSION_BUS_ADDRESS: busAddressOf(windowPid(id)) };
  await H.run(`window.__handedOver = [];
    await window.__QUELVAR_HOST__.listen("deep-link://new-url", (m) => window.__handedOver.push(m.payload));`);
});

after(async () => {
  await H.stop();
});

test("minimised; quelvar with two links exits 0, the window is active, the page got the first link once", async () => {
  run("xdotool", ["windowminimize", "--sync", id]);
  const second = spawnSync(programs.app, ["quelvar://requests/R1", "quelvar://requests/R2"],
    { env, encoding: "utf8", timeout: 60_000 });
  assert.deepEqual({ status: second.status, stderr: second.stderr }, { status: 0, stderr: "" });
  await waitUntil("the window is active", () => activeWindow() === id);
  await waitUntil("the page got a payload", async () => (await received()).length >= 1);
  assert.deepEqual(await received(), [["quelvar://requests/R1"]]);
});

test("ExecuteCallback over gdbus reaches the page and becomes the current link", async () => {
  assert.equal(gdbus(["--dest", busName, "--object-path", "/com/movrane/desktop/SingleInstance", "--method",
    "org.SingleInstance.DBus.ExecuteCallback", "['quelvar','quelvar://requests/X']", "."]).trim(), "()");
  await waitUntil("the page got a second payload", async () => (await received()).length >= 2);
  // Nothing more came of the earlier launch: its second link was never handed on.
  assert.deepEqual(await received(), [["quelvar://requests/R1"], ["quelvar://requests/X"]]);
  assert.deepEqual(await H.invoke("plugin:deep-link|get_current"), { ok: true, value: ["quelvar://requests/X"] });
});

test("hand-overs without a link, or with another scheme, send nothing", async () => {
  for (const args of [[], ["quelvar-app://localhost/index.html"], ["https://example.test/x"]]) {
    const second = spawnSync(programs.app, args, { env, encoding: "utf8", timeout: 60_000 });
    assert.equal(second.status, 0, second.stderr);
  }
  // A last hand-over with a link marks the end: the ones before it sent nothing.
  spawnSync(programs.app, ["QUELVAR://requests/Last"], { env, timeout: 60_000 });
  await waitUntil("the page got the last payload", async () => (await received()).length >= 3);
  assert.deepEqual((await received()).slice(2), [["quelvar://requests/Last"]]);
});

test("with the entry installed, xdg-open of a quelvar link delivers it to the running program", async () => {
  const install = spawnSync(join(repo, "scripts", "install-desktop-entry"), [programs.app], { env, encoding: "utf8" });
  assert.equal(install.status, 0, install.stderr);
  assert.equal(run("xdg-mime", ["query", "default", "x-scheme-handler/quelvar"], { env }).trim(), "quelvar.desktop");
  const before = (await received()).length;
  const opened = spawnSync("xdg-open", ["quelvar://workspaces/abc"], { env, encoding: "utf8", timeout: 60_000 });
  assert.equal(opened.status, 0, opened.stderr);
  await waitUntil("the page got the link", async () => (await received()).length > before);
  assert.deepEqual((await received()).slice(before), [["quelvar://workspaces/abc"]]);
  assert.deepEqual(await H.invoke("plugin:deep-link|get_current"), { ok: true, value: ["quelvar://workspaces/abc"] });
  assert.equal(quelvarWindows().length, 1);
});

test("after plugin:process|restart, a later launch hands over to the new process and exits 0", async () => {
  const oldPid = windowPid(id);
  assert.equal(nameOwnerPid(), oldPid);
  H.invoke("plugin:process|restart").catch(() => {});  // the page goes with the process
  let newPid = 0;
  await waitUntil("a new process owns the name", () => {
    try {
      newPid = nameOwnerPid();
    } catch {
      return false;  // between the two owners
    }
    return newPid !== oldPid && !alive(oldPid);
  });
  try {
    let newId = "";
    await waitUntil("the new process has its window", () => {
      newId = quelvarWindows().find((w) => {
        try {
          return windowPid(w) === newPid;
        } catch {
          return false;  // the old window, gone meanwhile
        }
      }) ?? "";
      return newId !== "";
    });
    run("xdotool", ["windowminimize", "--sync", newId]);
    const later = spawnSync(programs.app, ["quelvar://requests/After"], { env, encoding: "utf8", timeout: 60_000 });
    assert.deepEqual({ status: later.status, stderr: later.stderr }, { status: 0, stderr: "" });
    await waitUntil("the new window is active", () => activeWindow() === newId);
    assert.ok(alive(newPid));
  } finally {
    if (newPid && alive(newPid)) process.kill(newPid);
  }
});
