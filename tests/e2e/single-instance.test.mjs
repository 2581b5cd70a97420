// A later launch of the real program, directly and through xdg-open with the installed desktop
// entry: it hands over on the session bus and exits 0 without a window of its own, and the
// running window comes forward, mapped and active, whatever state it was left in.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync, realpathSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshUser, programs, repo } from "./lib/env.mjs";
import { activeWindow, prop, quelvarWindows, run, waitForWindow, waitUntil } from "./lib/x11.mjs";

const busName = "com.movrane.desktop.SingleInstance";
const program = realpathSync(programs.app);  // as /proc and the installed entry name it
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const objectPath = "/com/movrane/desktop/SingleInstance";
let user;
let first;
let id;

function nameHasOwner() {
  const out = run("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", busName]);
  return out.trim() === "(true,)";
}

const viewable = () => /Map State: IsViewable/.test(run("xwininfo", ["-id", id]));

// The program's own processes of this test's user (other runs of it may share the machine).
function ourProgramProcesses() {
  return readdirSync("/proc").filter((pid) => {
    if (!/^\d+$/.test(pid)) return false;
    try {
      return readlinkSync(`/proc/${pid}/exe`) === program &&
        readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${user.dirs.home}`);
    } catch {
      return false;  // gone meanwhile, or not ours to read
    }
  });
}

function launchAgain(args) {
  const result = spawnSync(programs.app, args, { env: user.env, encoding: "utf8", timeout: 60_000 });
  return { status: result.status, stderr: result.stderr };
}

// Another program's window, put in front by a user's click: only the focus request brings ours
// back in front of it (un-minimise and show alone leave it behind).
let other;
async function otherWindowClicked() {
  other ??= spawn("xmessage", ["-title", "quelvar-e2e-other", "-geometry", "600x400+0+0", "other"], { stdio: "ignore" });
  let otherId = "";
  await waitUntil("the other window appears", () => {
    try {
      otherId = run("xdotool", ["search", "--name", "^quelvar-e2e-other$"]).split("\n")[0];
    } catch {}
    return otherId !== "";
  });
  run("xdotool", ["windowactivate", "--sync", otherId]);
  run("xdotool", ["mousemove", "--window", otherId, "300", "100", "click", "1"]);
  await waitUntil("the other window is active", () => activeWindow() === otherId);
}

const leaveIn = {
  minimised: () => run("xdotool", ["windowminimize", "--sync", id]),
  hidden: () => run("xdotool", ["windowunmap", "--sync", id]),
  normal: () => {},
  "behind a clicked window": otherWindowClicked,
};

before(async () => {
  user = freshUser();
  first = spawn(programs.app, [], { env: user.env, stdio: "ignore" });
  [id] = await waitForWindow();
  await waitUntil("the first instance owns the name", nameHasOwner);
});

after(async () => {
  if (first.exitCode === null) first.kill();
  other?.kill();
  await user.remove();
});

test("the bus object offers ExecuteCallback of org.SingleInstance.DBus", () => {
  const out = run("gdbus", ["introspect", "--session", "--dest", busName, "--object-path", objectPath]);
  assert.match(out, /interface org\.SingleInstance\.DBus \{\n\s+methods:\n\s+ExecuteCallback\(in {2}as arguments,\n\s+in {2}s working_directory\);/);
});

const cases = [
  { state: "minimised", args: ["quelvar://requests/R1", "quelvar://requests/R2"] },
  { state: "hidden", args: ["QUELVAR://requests/R3"] },
  { state: "normal", args: [] },
  { state: "behind a clicked window", args: ["quelvar://requests/R4"] },
  { state: "minimised", args: ["quelvar-app://localhost/index.html", "some-file.txt"] },
];
for (const { state, args } of cases) {
  test(`window ${state}, quelvar ${JSON.stringify(args)}: exits 0, one window, mapped and active`, async () => {
    await leaveIn[state]();
    if (state === "minimised" || state === "hidden") await waitUntil(`the window is ${state}`, () => !viewable());
    const second = launchAgain(args);
    assert.deepEqual(second, { status: 0, stderr: "" });
    await waitUntil("the window is mapped", viewable);
    await waitUntil("the window is active", () => activeWindow() === id);
    assert.deepEqual(quelvarWindows(), [id]);
    assert.equal(first.exitCode, null);
    assert.deepEqual(ourProgramProcesses().length, 1);
  });
}

test("with the entry installed, xdg-open of a quelvar link reaches the running program", async () => {
  const install = spawnSync(join(repo, "scripts", "install-desktop-entry"), [programs.app],
    { env: user.env, encoding: "utf8" });
  assert.equal(install.status, 0, install.stderr);
  const entry = readFileSync(join(user.dirs.data, "applications", "quelvar.desktop"), "utf8");
  assert.match(entry, new RegExp(`^Exec=${escaped(program)} %u$`, "m"));
  assert.equal(run("desktop-file-validate", [join(user.dirs.data, "applications", "quelvar.desktop")]), "");
  assert.equal(run("xdg-mime", ["query", "default", "x-scheme-handler/quelvar"], { env: user.env }).trim(),
    "quelvar.desktop");
  // The entry names the class the window really has.
  const wmClass = /^StartupWMClass=(.*)$/m.exec(entry)[1];
  assert.match(prop(id, "WM_CLASS"), new RegExp(`, "${escaped(wmClass)}"$`, "m"));

  leaveIn.minimised();
  await waitUntil("the window is minimised", () => !viewable());
  // xdg-open runs the entry's command in the foreground: when it returns, that launch is over.
  const opened = spawnSync("xdg-open", ["quelvar://workspaces/abc"], { env: user.env, encoding: "utf8", timeout: 60_000 });
  assert.equal(opened.status, 0, opened.stderr);
  await waitUntil("the window is mapped", viewable);
  await waitUntil("the window is active", () => activeWindow() === id);
  assert.deepEqual(ourProgramProcesses().length, 1);
  assert.deepEqual(quelvarWindows(), [id]);
});

test("after the first instance ends, the next launch owns the name itself", async () => {
  first.kill();
  await waitUntil("the name is free", () => !nameHasOwner());
  const next = spawn(programs.app, [], { env: user.env, stdio: "ignore" });
  try {
    await waitUntil("the next launch owns the name", nameHasOwner);
    const [nextId] = await waitForWindow();
    assert.ok(nextId);
  } finally {
    next.kill();
  }
});
