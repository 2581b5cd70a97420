// The parallel file runner with real `node --test` children on small test files: files of two
// slots run at once, each file's output is printed whole, a slot never runs two files at once,
// and a failing file is named while the others still run.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runFiles, testJobs } from "./run-files.mjs";

let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "quelvar-run-files-"));
});
after(() => rmSync(dir, { recursive: true, force: true }));

// A test file that marks its start, waits for the marks named in `waitFor` and for `started`
// marks in all (a bound of 20 s guards against a hang: the file then fails), holds its slot's
// seat while it runs, and prints `lines` lines between awaits so that unheld output would
// interleave. It fails when it meets a file that should run alone, or, being such a file
// (`alone`), when it meets any other.
function testFile(name, { waitFor = [], started = 0, lines = 20, fail = false, alone = false } = {}) {
  const path = join(dir, name);
  writeFileSync(path, `import { test } from "node:test";
import { existsSync, openSync, closeSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
const marks = process.env.MARKS;
test(${JSON.stringify(name)}, async () => {
  const seat = join(marks, "seat-" + process.env.SLOT);
  closeSync(openSync(seat, "wx"));  // throws when another file holds this slot
  const own = join(marks, "active-" + ${JSON.stringify(name)});
  const company = () => readdirSync(marks).filter((mark) => mark.startsWith("active-") && mark !== "active-" + ${JSON.stringify(name)});
  const check = () => {
    const others = company();
    if (${alone} && others.length > 0) throw new Error("ran beside " + others.join());
    if (others.some((mark) => mark.startsWith("active-alone"))) throw new Error("ran beside " + others.join());
  };
  writeFileSync(own, "");
  check();
  writeFileSync(join(marks, ${JSON.stringify(name)}), "");
  const met = () => ${JSON.stringify(waitFor)}.every((other) => existsSync(join(marks, other))) &&
    readdirSync(marks).filter((mark) => mark.endsWith(".test.mjs") && !mark.startsWith("active-")).length >= ${started};
  for (let i = 0; i < 400 && !met(); i++) {
    await new Promise((done) => setTimeout(done, 50));
  }
  for (let i = 0; i < ${lines}; i++) {
    console.log(${JSON.stringify(name)} + " line " + i);
    await new Promise((done) => setImmediate(done));
  }
  check();
  rmSync(own);
  rmSync(seat);
  if (!met()) throw new Error("never met the other files");
  if (${fail}) throw new Error("failing on purpose");
});
`);
  return path;
}

// The children are test runs of their own, not part of this one.
const { NODE_TEST_CONTEXT: _, ...childEnv } = process.env;

async function run(files, slots, alone) {
  const marks = mkdtempSync(join(dir, "marks-"));
  let text = "";
  const out = { write: (chunk) => (text += chunk.toString()) };
  const failed = await runFiles(files, {
    slots,
    root: dir,
    out,
    alone,
    command: (file, slot) => ({ command: process.execPath, args: ["--test", "--test-reporter=spec", file], env: { ...childEnv, MARKS: marks, SLOT: String(slot) } }),
  });
  return { failed, text };
}

/** The output printed under a file's heading, up to the next heading or the summary. */
function block(text, name) {
  const start = text.indexOf(`--- ${name}:`);
  assert.notEqual(start, -1, `no heading for ${name} in:\n${text}`);
  const ends = [text.indexOf("\n--- ", start + 1), text.indexOf("\nfiles: ", start)].filter((i) => i !== -1);
  return text.slice(start, Math.min(...ends));
}

describe("runFiles", () => {
  it("runs the files of two slots at once and prints each file's output whole", async () => {
    const a = testFile("a.test.mjs", { waitFor: ["b.test.mjs"] });
    const b = testFile("b.test.mjs", { waitFor: ["a.test.mjs"] });
    const { failed, text } = await run([a, b], [0, 1]);
    assert.deepEqual(failed, [], text);
    for (const [name, other] of [["a.test.mjs", "b.test.mjs"], ["b.test.mjs", "a.test.mjs"]]) {
      const own = block(text, name);
      assert.match(own, new RegExp(`^--- ${name}: passed in`));
      for (let i = 0; i < 20; i++) assert.ok(own.includes(`${name} line ${i}\n`), `${name} line ${i} under its heading`);
      assert.ok(!own.includes(`${other} line`), `${other}'s output inside ${name}'s:\n${own}`);
    }
    assert.match(text, /files: 2 passed, 0 failed, 2 at a time/);
  });

  it("names a failing file, runs the others, and never gives a slot two files at once", async () => {
    const files = ["one.test.mjs", "two.test.mjs", "three.test.mjs", "four.test.mjs", "five.test.mjs"].map((name) =>
      // Each waits for a second file to have started, so that two files on one slot would meet.
      testFile(name, { started: 2, fail: name === "three.test.mjs" }),
    );
    const { failed, text } = await run(files, [0, 1]);
    assert.deepEqual(failed, ["three.test.mjs"], text);
    assert.match(block(text, "three.test.mjs"), /FAILED \(exit 1\)[\s\S]*failing on purpose/);
    for (const name of ["one", "two", "four", "five"]) assert.match(block(text, `${name}.test.mjs`), /: passed in/);
    assert.match(text, /files: 4 passed, 1 failed, 2 at a time/);
    assert.match(text, /failed files: three\.test\.mjs\n/);
  });

  it("runs a file that must be alone while no other file runs", async () => {
    // The others wait for a second file to have started, so one beside the lone file would meet it.
    const files = ["b.test.mjs", "c.test.mjs", "d.test.mjs"].map((name) => testFile(name, { started: 2 }));
    files.push(testFile("alone-ports.test.mjs", { alone: true, lines: 200 }));
    const { failed, text } = await run(files, [0, 1], (file) => file.endsWith("alone-ports.test.mjs"));
    assert.deepEqual(failed, [], text);
    assert.match(text, /files: 4 passed, 0 failed/);
  });

  it("ends a file that outlives its bound, with what it started, and counts it as failed", async () => {
    const pidFile = join(dir, "grandchild.pid");
    const hung = join(dir, "hung.test.mjs");
    writeFileSync(hung, `import { test } from "node:test";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
test("hangs", async () => {
  const grandchild = spawn(process.execPath, ["-e", "setInterval(() => {}, 1000)"], { stdio: "ignore" });
  writeFileSync(${JSON.stringify(pidFile)}, String(grandchild.pid));
  await new Promise(() => {});
});
`);
    const quick = testFile("quick.test.mjs");
    let text = "";
    const failed = await runFiles([hung, quick], {
      slots: [0, 1],
      root: dir,
      out: { write: (chunk) => (text += chunk) },
      timeoutSeconds: 2,
      command: (file, slot) => ({ command: process.execPath, args: ["--test", file], env: { ...childEnv, MARKS: mkdtempSync(join(dir, "m-")), SLOT: String(slot) } }),
    });
    assert.deepEqual(failed, ["hung.test.mjs"], text);
    assert.match(text, /--- hung\.test\.mjs: FAILED \(no end after 2 s\)/);
    const pid = Number(readFileSync(pidFile, "utf8"));
    let alive = true;
    for (let i = 0; i < 100 && alive; i++) {
      try {
        process.kill(pid, 0);
        await new Promise((done) => setTimeout(done, 50));
      } catch {
        alive = false;
      }
    }
    assert.equal(alive, false, "the hung file's own child still runs");
  });

  it("counts a file whose program cannot start as failed", async () => {
    let text = "";
    const failed = await runFiles([join(dir, "x.test.mjs"), join(dir, "y.test.mjs")], {
      slots: [0, 1],
      root: dir,
      out: { write: (chunk) => (text += chunk) },
      command: () => ({ command: join(dir, "no-such-program"), args: [], env: process.env }),
    });
    assert.deepEqual(failed.sort(), ["x.test.mjs", "y.test.mjs"]);
    assert.match(text, /--- x\.test\.mjs: FAILED \(spawn .*ENOENT\)/);
  });
});

describe("testJobs", () => {
  const cases = [
    [{}, 8, 4, "half the cores"],
    [{}, 1, 1, "never none"],
    [{ QUELVAR_BUILD_JOBS: "5" }, 15, 5, "the build cap"],
    [{ QUELVAR_BUILD_JOBS: "5" }, 8, 4, "half the cores under a larger cap"],
    [{ QUELVAR_BUILD_JOBS: "x" }, 8, 4, "a cap that is no number"],
    [{ QUELVAR_TEST_JOBS: "7", QUELVAR_BUILD_JOBS: "2" }, 8, 7, "asked for"],
    [{ QUELVAR_TEST_JOBS: "0" }, 8, 4, "asked for none"],
  ];
  for (const [env, cores, jobs, what] of cases) {
    it(`${what}: ${JSON.stringify(env)} on ${cores} cores gives ${jobs}`, () => assert.equal(testJobs(env, cores), jobs));
  }
});
