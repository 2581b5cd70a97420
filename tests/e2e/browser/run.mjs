// Runs the stand-in's tests and the browser test files (the given ones, else all), several at
// once, against one build of the interface made here for all of them.
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { runFiles, testJobs } from "../../lib/run-files.mjs";
import { areaTestPages, buildInterface } from "./build.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const root = join(here, "../../..");
const tests = (dir) => readdirSync(dir).filter((name) => name.endsWith(".test.mjs")).sort().map((name) => join(dir, name));
const files = process.argv.length > 2 ? process.argv.slice(2).map((file) => resolve(file)) : [...tests(join(root, "tests/standin")), ...tests(here)];

const build = mkdtempSync(join(tmpdir(), "quelvar-browser-build-"));
// Also when the run is interrupted (the runner then leaves through process.exit).
process.on("exit", () => rmSync(build, { recursive: true, force: true }));
let failed;
try {
  const since = Date.now();
  await buildInterface(build, areaTestPages());
  console.log(`the interface built once for every file in ${((Date.now() - since) / 1000).toFixed(1)} s`);
  const jobs = Math.min(testJobs(), files.length);
  failed = await runFiles(files, {
    slots: Array.from({ length: jobs }, (_, i) => i),
    root,
    command: (file) => ({
      command: process.execPath,
      args: ["--test", "--test-reporter=spec", file],
      env: { ...process.env, QUELVAR_BROWSER_BUILD: build },
    }),
  });
} finally {
  rmSync(build, { recursive: true, force: true });
}
process.exitCode = failed.length === 0 ? 0 : 1;
