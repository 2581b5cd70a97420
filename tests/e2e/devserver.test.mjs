// --dev-server (development builds): the window loads the interface's development server on
// 127.0.0.1:1420 instead of the embedded assets. A stand-in server plays the development server.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { Driver } from "./lib/webdriver.mjs";

let user;
let driver;
let server;
let busy = false;

before(async () => {
  server = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(`<!doctype html><title>Quelvar</title><p id="marker">served by ${req.url}</p>`);
  });
  busy = await new Promise((done) => {
    server.once("error", () => done(true));
    server.listen(1420, "127.0.0.1", () => done(false));
  });
  if (busy) return;
  user = freshUser();
  driver = await Driver.start(user.env, { ownBus: true });
});

after(async () => {
  await driver?.quit();
  await user?.remove();
  if (!busy) server.close();
});

test("the window shows the development server's page", async (t) => {
  if (busy) return t.skip("port 1420 is taken on this machine");
  await driver.open(programs.app, ["--dev-server"]);
  await driver.setTimeouts();
  await driver.waitFor("return document.readyState === 'complete' && !!document.getElementById('marker');");
  assert.equal(await driver.run("return location.href;"), "http://127.0.0.1:1420/");
  assert.equal(await driver.run("return document.getElementById('marker').textContent;"), "served by /");
});

test("the development server's page gets the host object and may call", async (t) => {
  if (busy) return t.skip("port 1420 is taken on this machine");
  const result = await driver.run(`return [typeof window.__QUELVAR_HOST__, await window.__QUELVAR_HOST__.invoke("plugin:app|version")];`);
  assert.deepEqual(result, ["object", "1.0.1"]);
});
