// Links leaving the window: open_url's scope against the recorder handlers, and main-frame
// navigations off our page, which leave the page where it was.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Harness, startPeer } from "./lib/harness.mjs";

let H;
let peer;

before(async () => {
  peer = await startPeer({ "/page.html": ["text/html", "<!doctype html><p>foreign</p>"] });
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  await peer?.close();
});

test("open_url opens http, https, mailto and tel links with the system's handlers, nothing else", async () => {
  const allowed = [
    ["https://example.test/a", "https https://example.test/a"],
    ["http://example.test/b?q=1", "http http://example.test/b?q=1"],
    ["mailto:someone@example.test", "mailto mailto:someone@example.test"],
    ["tel:+15551234", "tel tel:+15551234"],
    ["HTTPS://Example.TEST/c", "https https://example.test/c"],
  ];
  for (const [url] of allowed) assert.deepEqual(await H.invoke("plugin:opener|open_url", { url }), { ok: true, value: null }, url);
  const refused = ["file:///x.txt", "ftp://example.test/", "javascript:alert(1)", "httpx://example.test/", "not a url", " data:text/plain,x"];
  for (const url of refused) {
    assert.deepEqual(
      await H.invoke("plugin:opener|open_url", { url }),
      { ok: false, error: `Not allowed to open ${url}: only http, https, mailto and tel links can be opened`, errorType: "string" },
      url,
    );
  }
  const lines = await H.waitRecorded(allowed.length);
  assert.deepEqual([...lines].sort(), allowed.map(([, line]) => line).sort());
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
});

test("a main-frame navigation to a foreign page stays put and goes to the http handler", async () => {
  const before = H.recorded().length;
  const target = `${peer.url}/page.html`;
  await H.run(`location.href = args[0]; return true;`, target);
  const lines = await H.waitRecorded(before + 1);
  assert.equal(lines[before], `http ${target}`);
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
  assert.equal(await H.run("return typeof window.__QUELVAR_HOST__;"), "object");
});

test("a file navigation (as a dropped file makes) does not replace the page and opens nothing", async () => {
  const before = H.recorded().length;
  await H.run(`location.href = "file:///etc/hostname"; return true;`);
  // A later navigation that is recorded proves the file one was decided (and not recorded).
  await H.run(`location.href = args[0]; return true;`, `${peer.url}/page.html?after-file`);
  const lines = await H.waitRecorded(before + 1);
  assert.deepEqual(lines.slice(before), [`http ${peer.url}/page.html?after-file`]);
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
});
