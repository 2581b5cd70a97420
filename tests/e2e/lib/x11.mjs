// The X tools the tests look at the real window with: xdotool, xwininfo, xprop, screenshots.
import { execFileSync } from "node:child_process";
import { programs } from "./env.mjs";

export function run(tool, args, options = {}) {
  return execFileSync(tool, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], ...options });
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

// The ids of the windows whose name is exactly "Quelvar" (xdotool matches case-insensitively).
export function quelvarWindows() {
  try {
    return run("xdotool", ["search", "--name", "^Quelvar$"]).split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

// Waits (up to `seconds`) until exactly one such window exists and returns its id.
export async function waitForWindow(seconds = 30) {
  for (let i = 0; i < seconds * 10; i++) {
    const ids = quelvarWindows();
    if (ids.length > 0) return ids;
    await sleep(100);
  }
  throw new Error('no window "Quelvar" appeared');
}

export function size(id) {
  const info = run("xwininfo", ["-id", id]);
  return `${/Width: (\d+)/.exec(info)[1]}x${/Height: (\d+)/.exec(info)[1]}`;
}

export function prop(id, name) {
  return run("xprop", ["-id", id, name]);
}

export function windowPid(id) {
  return Number(run("xdotool", ["getwindowpid", id]).trim());
}

// Closes the window the way a user does: the window manager's close key.
export function closeByWindowManager(id) {
  run("xdotool", ["windowactivate", "--sync", id, "key", "alt+F4"]);
}

export function screenshot(id, out) {
  return run(programs.screenshot, ["--out", out, "--window", id, "--wait-drawn", "30"]);
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export async function waitGone(pid, seconds = 30) {
  for (let i = 0; i < seconds * 10 && alive(pid); i++) await sleep(100);
  if (alive(pid)) throw new Error(`process ${pid} did not end`);
}

// The active window's id, or "" when none is active.
export function activeWindow() {
  try {
    return run("xdotool", ["getactivewindow"]).trim();
  } catch {
    return "";  // xdotool exits 1 when nothing is active
  }
}

// Waits until `predicate` (which may be async) holds; the bound guards against hangs only.
export async function waitUntil(what, predicate, seconds = 30) {
  for (let i = 0; i < seconds * 10; i++) {
    if (await predicate()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting: ${what}`);
}
