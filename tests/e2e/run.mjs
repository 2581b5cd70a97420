// Runs end-to-end files against the real window, several at once: each slot has a virtual
// display of its own (Xvfb with the openbox window manager), and each file runs under a session
// bus of its own, so one file's windows and bus names never meet another's. Programs' web agents
// listen on ports the system picks (lib/env.mjs), except in the files that test the agent on its
// fixed ports: they hold the machine-wide "web-agent-ports" lock and run while no other file does.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { runFiles, testJobs } from "../lib/run-files.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const root = join(here, "../..");
const files = process.argv.length > 2
  ? process.argv.slice(2).map((file) => resolve(file))
  : readdirSync(here).filter((name) => name.endsWith(".test.mjs")).sort().map((name) => join(here, name));

const started = [];

/** A display of its own: Xvfb picks a free number and tells it (-displayfd), then openbox runs on it. */
async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  started.push(xvfb);
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended with ${code} before it chose a display`)));
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
  });
  xvfb.removeAllListeners("exit");
  const display = `:${number}`;
  started.push(spawn("openbox", [], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" }));
  return display;
}

function stopDisplays() {
  for (const child of started.reverse()) child.kill();
}
process.once("exit", stopDisplays);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.once(signal, () => {
    stopDisplays();
    process.exit(1);
  });
}

const jobs = Math.min(testJobs(), files.length);
const displays = [];
for (let i = 0; i < jobs; i++) displays.push(await startDisplay());
const failed = await runFiles(files, {
  slots: displays,
  root,
  alone: (file) => readFileSync(file, "utf8").includes('machineLock("web-agent-ports")'),
  command: (file, display) => ({
    command: "dbus-run-session",
    args: ["--", process.execPath, "--test", "--test-reporter=spec", file],
    env: { ...process.env, DISPLAY: display },
  }),
});
// The displays would keep this process alive.
stopDisplays();
process.exit(failed.length === 0 ? 0 : 1);
