// The real window of build/quelvar: size, minimum size, icon, a drawn page, and a clean exit when
// the window manager closes it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { closeByWindowManager, prop, quelvarWindows, run, screenshot, size, sleep, waitForWindow } from "./lib/x11.mjs";

let user;
let child;
let exited;
let id;

before(async () => {
  user = freshUser();
  // An argument GApplication would refuse ("This application can not open files.") if it were
  // handed the command line.
  child = spawn(programs.app, ["some-file.txt"], { env: user.env, stdio: "ignore" });
  exited = new Promise((done) => child.once("exit", (code, signal) => done({ code, signal })));
  [id] = await waitForWindow();
});

after(async () => {
  if (child.exitCode === null) child.kill();
  await user.remove();
});

test("exactly one window named Quelvar, at 1440x960", () => {
  assert.equal(quelvarWindows().length, 1);
  assert.equal(size(id), "1440x960");
});

test("minimum size 1024x720 through the size hints, no maximum", async () => {
  const hints = prop(id, "WM_NORMAL_HINTS");
  assert.match(hints, /program specified minimum size: 1024 by 720/);
  assert.doesNotMatch(hints, /maximum size/);
  run("xdotool", ["windowsize", id, "800", "600"]);
  await sleep(500);
  assert.equal(size(id), "1024x720");
  run("xdotool", ["windowsize", id, "1440", "960"]);
});

test("the window icon is 32x32", () => {
  assert.match(prop(id, "_NET_WM_ICON"), /Icon \(32 x 32\)/);
});

test("the page draws", () => {
  const out = join(user.dirs.home, "window.png");
  screenshot(id, out);  // exits non-zero when the window shows one colour only
  assert.ok(statSync(out).size > 1000);
});

test("closing by the window manager exits 0, storage only under the identifier", async () => {
  closeByWindowManager(id);
  assert.deepEqual(await exited, { code: 0, signal: null });
  for (const home of [user.dirs.data, user.dirs.cache, user.dirs.config, user.dirs.state]) {
    const names = readdirSync(home).map((n) => n.toLowerCase());
    assert.ok(!names.includes("quelvar"), `${home}: ${names}`);
  }
  assert.ok(existsSync(join(user.dirs.data, "com.movrane.desktop")));
  assert.ok(existsSync(join(user.dirs.cache, "com.movrane.desktop")));
});
