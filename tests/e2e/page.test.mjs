// The page of build/quelvar under WebDriver: its address, a secure context, every embedded file
// byte for byte, the content types the scheme answers with, and storage that survives a restart.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { after, before, test } from "node:test";
import { freshUser, programs, repo } from "./lib/env.mjs";
import { Driver } from "./lib/webdriver.mjs";
import { closeByWindowManager, waitForWindow, waitGone, windowPid } from "./lib/x11.mjs";

const dist = join(repo, "dist");
const distFiles = (dir = dist) =>
  readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? distFiles(join(dir, e.name)) : [relative(dist, join(dir, e.name))],
  );

let user;
let driver;

async function openApp() {
  await driver.open(programs.app);
  await driver.setTimeouts();
  await driver.waitFor("return document.readyState === 'complete';");
}

before(async () => {
  user = freshUser();
  driver = await Driver.start(user.env, { ownBus: true });
  await openApp();
});

after(async () => {
  await driver?.quit();
  await user?.remove();
});

test("the page is quelvar-app://localhost/index.html in a secure context", async () => {
  assert.equal(await driver.run("return location.href;"), "quelvar-app://localhost/index.html");
  assert.equal(await driver.run("return isSecureContext;"), true);
  assert.equal(await driver.run("return typeof crypto.subtle.digest;"), "function");
  assert.match(await driver.run("return crypto.randomUUID();"), /^[0-9a-f-]{36}$/);
});

test("every file of dist/ fetched from the page has the file's SHA-256", async () => {
  const files = distFiles();
  assert.ok(files.length > 0);
  const inPage = await driver.run(
    `const out = {};
     for (const f of args[0]) {
       const bytes = await (await fetch("/" + f)).arrayBuffer();
       out[f] = [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))]
         .map((b) => b.toString(16).padStart(2, "0")).join("");
     }
     return out;`,
    files,
  );
  for (const f of files) {
    assert.equal(inPage[f], createHash("sha256").update(readFileSync(join(dist, f))).digest("hex"), f);
  }
});

test("content types of the scheme's answers", async () => {
  // Both what fetch() sees (the header) and what the engine used (a frame's document type).
  const files = distFiles();
  const script = "/" + files.find((f) => f.endsWith(".js")) + "/";
  const style = "/" + files.find((f) => f.endsWith(".css"));
  const cases = [
    ["/", "text/html"],
    ["/settings/profile", "text/html"],
    [script, "text/javascript"],
    [style, "text/css"],
    ["/favicon.svg", "image/svg+xml"],
    ["/icon-192.png", "image/png"],
    ["/site.webmanifest", "text/html"],
  ];
  const types = await driver.run(
    `const out = [];
     for (const [path] of args[0]) {
       const frame = document.createElement("iframe");
       const loaded = new Promise((done) => (frame.onload = done));
       frame.src = path;
       document.body.appendChild(frame);
       await loaded;
       out.push(frame.contentDocument.contentType);
       frame.remove();
     }
     return out;`,
    cases,
  );
  assert.deepEqual(types, cases.map(([, type]) => type));
  const headers = await driver.run(
    `const out = [];
     for (const [path] of args[0]) out.push((await fetch(path)).headers.get("content-type"));
     return out;`,
    cases,
  );
  assert.deepEqual(headers, cases.map(([, type]) => type));
  const entry = await driver.run(`return (await (await fetch("/settings/profile")).text());`);
  assert.equal(entry, readFileSync(join(dist, "index.html"), "utf8"));
});

test("local storage survives closing and starting again", async () => {
  await driver.run(`localStorage.setItem("quelvar.x", "1"); return true;`);
  const [id] = await waitForWindow();
  const pid = windowPid(id);
  closeByWindowManager(id);
  await waitGone(pid);
  await driver.close();
  await openApp();
  assert.equal(await driver.run(`return localStorage.getItem("quelvar.x");`), "1");
});
