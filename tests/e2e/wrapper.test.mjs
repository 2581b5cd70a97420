// The interface's host wrapper (ui/src/host/host.ts, compiled as it is) in the real window:
// rejections arrive as the host's plain text, answers as their JSON values.
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
let H;
let wrapper;

before(async () => {
  const vite = await import(new URL("node_modules/vite/dist/node/index.js", `file://${ui}`).href);
  // The wrapper alone as one script that sets a global, so the test can load it into the page.
  const output = await vite.build({
    root: ui,
    configFile: false,
    logLevel: "warn",
    build: { write: false, lib: { entry: `${ui}src/host/host.ts`, formats: ["iife"], name: "QuelvarHostWrapper" } },
  });
  wrapper = (Array.isArray(output) ? output[0] : output).output[0].code;
  H = await Harness.start();
  await H.run(`(0, eval)(args[0]); return true;`, wrapper);
});

after(async () => {
  await H?.stop();
});

async function throughWrapper(cmd) {
  return H.run(
    `return QuelvarHostWrapper.invoke(args[0]).then(
       (value) => ({ ok: true, value }),
       (error) => ({ ok: false, error, type: typeof error }));`,
    cmd,
  );
}

test("the host test is true in the window", async () => {
  assert.equal(await H.run("return QuelvarHostWrapper.isDesktopHost();"), true);
});

test("a refused command rejects with the plain ACL text", async () => {
  assert.deepEqual(await throughWrapper("plugin:app|app_show"), {
    ok: false,
    error: "Command plugin:app|app_show not allowed by ACL",
    type: "string",
  });
});

test("plugin:app|version resolves the version", async () => {
  assert.deepEqual(await throughWrapper("plugin:app|version"), { ok: true, value: "1.0.1" });
});
