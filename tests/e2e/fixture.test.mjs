// What a real interface needs of the scheme and the shell, probed with build/quelvar-fixture:
// module workers, dynamic import(), streamed WebAssembly, blob downloads, file inputs.
import assert from "node:assert/strict";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { Driver } from "./lib/webdriver.mjs";
import { sleep } from "./lib/x11.mjs";

let user;
let driver;

before(async () => {
  user = freshUser();
  driver = await Driver.start(user.env, { ownBus: true });
  await driver.open(programs.fixture);
  await driver.setTimeouts();
  await driver.waitFor("return typeof window.probes === 'object';");
});

after(async () => {
  await driver?.quit();
  await user?.remove();
});

test("a module worker answers", async () => {
  assert.equal(await driver.run("return probes.moduleWorker(21);"), 42);
});

test("dynamic import() resolves", async () => {
  assert.equal(await driver.run("return probes.dynamicImport(5);"), 10);
});

test("a .wasm instantiates by streaming", async () => {
  assert.equal(await driver.run("return probes.wasm(2, 3);"), 5);
});

async function waitForFiles(dir, names) {
  for (let i = 0; i < 150; i++) {
    const present = readdirSync(dir).sort();
    if (JSON.stringify(present) === JSON.stringify(names)) return;
    await sleep(200);
  }
  throw new Error(`${dir} holds ${readdirSync(dir)}, not ${names}`);
}

test("blob downloads land in the download directory without overwriting", async () => {
  await driver.run(`return probes.download("name.txt", "first");`);
  await waitForFiles(user.dirs.downloads, ["name.txt"]);
  await driver.run(`return probes.download("../name.txt", "second");`);
  await waitForFiles(user.dirs.downloads, ["name (1).txt", "name.txt"]);
  await sleep(500);  // let the second file's bytes settle before reading it
  assert.equal(readFileSync(join(user.dirs.downloads, "name.txt"), "utf8"), "first");
  assert.equal(readFileSync(join(user.dirs.downloads, "name (1).txt"), "utf8"), "second");
});

test("a download that breaks off leaves no file behind", async () => {
  const dir = join(user.dirs.home, "Downloads");
  const before = readdirSync(dir);
  let response;
  const server = createServer((req, res) => {
    res.writeHead(200, {
      "Content-Type": "application/octet-stream",
      "Content-Length": "1000000",
      "Content-Disposition": 'attachment; filename="broken.bin"',
      "Access-Control-Allow-Origin": "*",
    });
    res.write(Buffer.alloc(1000, 120));
    response = res;
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  try {
    await driver.run(`window.failedDownload = new Promise((resolve) =>
      window.__QUELVAR_HOST__.listen("download://failed", (m) => resolve(m.payload))); return true;`);
    await driver.run("return probes.downloadLink(args[0]);", `http://127.0.0.1:${server.address().port}/broken.bin`);
    const added = () => readdirSync(dir).filter((n) => !before.includes(n));
    for (let i = 0; i < 150 && added().length === 0; i++) await sleep(200);
    assert.ok(added().length > 0, "the download never reached the download directory");
    response.socket.destroy();  // break it off mid-body
    for (let i = 0; i < 150 && added().length > 0; i++) await sleep(200);
    assert.deepEqual(added(), []);
    const failed = await driver.run("return window.failedDownload;");
    assert.equal(failed.fileName, "broken.bin");
    assert.equal(typeof failed.error, "string");
    assert.notEqual(failed.error, "");
  } finally {
    server.closeAllConnections();
    server.close();
  }
});

test("a file input takes a chosen file", async () => {
  const path = join(user.dirs.home, "chosen.txt");
  writeFileSync(path, "picked");
  await driver.sendFile("#file", path);
  assert.deepEqual(await driver.run("return probes.chosenFile();"), { name: "chosen.txt", text: "picked" });
});

test("a blob download gives the page the event download://finished with its file name", async () => {
  const payload = await driver.run(`
    const host = window.__QUELVAR_HOST__;
    const event = new Promise((resolve) => host.listen("download://finished", (m) => resolve(m.payload)));
    await new Promise((r) => setTimeout(r, 100));
    probes.download("event.txt", "x");
    return await event;`);
  assert.deepEqual(payload, { fileName: "event.txt", path: join(user.dirs.downloads, "event.txt") });
});
