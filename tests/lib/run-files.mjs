// Runs test files with `node --test`, several at once, each in a process of its own: a file's
// output is held back and printed whole when it ends, and the failed files are named at the end.
import { spawn } from "node:child_process";
import { availableParallelism } from "node:os";
import { statSync } from "node:fs";
import { relative } from "node:path";

/**
 * How many files run at once: QUELVAR_TEST_JOBS when set; otherwise half the cores, and no more
 * than QUELVAR_BUILD_JOBS (the cap a shared machine sets for builds) when that is set.
 */
export function testJobs(env = process.env, cores = availableParallelism()) {
  const asked = Number(env.QUELVAR_TEST_JOBS);
  if (Number.isInteger(asked) && asked > 0) return asked;
  const build = Number(env.QUELVAR_BUILD_JOBS);
  const half = Math.max(1, Math.floor(cores / 2));
  return Number.isInteger(build) && build > 0 ? Math.min(half, build) : half;
}

/** The files, largest first: a long file started last would leave the other slots idle at the end. */
export function longestFirst(files) {
  const size = (file) => {
    try {
      return statSync(file).size;
    } catch {
      return 0;
    }
  };
  return [...files].sort((a, b) => size(b) - size(a));
}

function seconds(since) {
  return `${((Date.now() - since) / 1000).toFixed(1)} s`;
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // the group has ended already
  }
}

/** How long one file may run (QUELVAR_TEST_FILE_TIMEOUT, seconds): a bound against hangs only. */
export function fileTimeoutSeconds(env = process.env) {
  const asked = Number(env.QUELVAR_TEST_FILE_TIMEOUT);
  return Number.isFinite(asked) && asked > 0 ? asked : 1800;
}

/**
 * Runs `files` on `slots` (one file per slot at a time; a slot is whatever `command` needs, such
 * as a display of its own). `command(file, slot)` gives `{ command, args, env }` for one file.
 * A file for which `alone(file)` holds runs while no other file of the run does (first, one
 * after another). With one slot or one file the output is not held back. Each file runs in a
 * process group of its own, ended with everything in it when it outlives `timeoutSeconds` or
 * when this process ends: a hung file must not keep a machine-wide lock. Resolves to the failed
 * files.
 */
export async function runFiles(files, { slots, command, alone = () => false, out = process.stdout, root = process.cwd(), timeoutSeconds = fileTimeoutSeconds() }) {
  const live = slots.length === 1 || files.length === 1;
  const ordered = live ? [...files] : longestFirst(files);
  const queue = ordered.filter((file) => !alone(file));
  const failed = [];
  const started = Date.now();
  const running = new Set();
  const endAll = () => {
    for (const child of running) killGroup(child, "SIGKILL");
  };
  const interrupted = () => process.exit(130);
  process.on("exit", endAll);
  process.once("SIGINT", interrupted);
  process.once("SIGTERM", interrupted);

  const runOne = (file, slot) =>
    new Promise((resolve) => {
      const { command: program, args, env } = command(file, slot);
      const since = Date.now();
      const child = spawn(program, args, { env, detached: true, stdio: ["ignore", live ? "inherit" : "pipe", live ? "inherit" : "pipe"] });
      running.add(child);
      const chunks = [];
      if (!live) {
        child.stdout.on("data", (chunk) => chunks.push(chunk));
        child.stderr.on("data", (chunk) => chunks.push(chunk));
      }
      let timedOut = false;
      const timer = setTimeout(() => {
        timedOut = true;
        killGroup(child, "SIGTERM");
        setTimeout(() => killGroup(child, "SIGKILL"), 5000).unref();
      }, timeoutSeconds * 1000);
      let done = false;
      const finish = (ok, why = "") => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        running.delete(child);
        killGroup(child, "SIGKILL");  // whatever the file left running
        const name = relative(root, file);
        if (!ok) failed.push(name);
        if (!live) {
          out.write(`\n--- ${name}: ${ok ? "passed" : `FAILED${why}`} in ${seconds(since)}\n`);
          out.write(Buffer.concat(chunks));
        } else if (!ok) {
          out.write(`\n--- ${name}: FAILED${why}\n`);
        }
        resolve();
      };
      child.once("error", (error) => finish(false, ` (${error.message})`));
      child.once("close", (code, signal) => {
        if (timedOut) finish(false, ` (no end after ${timeoutSeconds} s)`);
        else finish(code === 0, signal ? ` (ended by ${signal})` : code === 0 ? "" : ` (exit ${code})`);
      });
    });

  const worker = async (slot) => {
    for (let file = queue.shift(); file !== undefined; file = queue.shift()) await runOne(file, slot);
  };
  for (const file of ordered.filter(alone)) await runOne(file, slots[0]);
  await Promise.all(slots.map(worker));

  process.off("exit", endAll);
  process.off("SIGINT", interrupted);
  process.off("SIGTERM", interrupted);
  const passed = files.length - failed.length;
  out.write(`\nfiles: ${passed} passed, ${failed.length} failed, ${slots.length} at a time, in ${seconds(started)}\n`);
  if (failed.length > 0) out.write(`failed files: ${failed.join(", ")}\n`);
  return failed;
}
