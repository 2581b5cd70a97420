// The page's host object against the real window: built-in operations and the grant, named
// commands, envelopes the host must refuse, events and their order, large payloads, downloads.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { Harness, startPeer } from "./lib/harness.mjs";
import { quelvarWindows } from "./lib/x11.mjs";

let H;
let peer;
let events;

// 20 MiB whose every byte depends on its place, so a byte lost, added or moved shows.
const patterned = Buffer.alloc(20 * 1024 * 1024);
for (let i = 0; i < patterned.length; i++) patterned[i] = (i * 7 + (i >> 10)) & 0xff;

before(async () => {
  peer = await startPeer({ "/patterned": ["application/octet-stream", patterned] });
  // An event stream of 24 pieces of 64 KiB, then its end: its final reply is over 2 MB.
  events = createServer((req, res) => {
    res.writeHead(200, { "content-type": "text/event-stream" });
    let sent = 0;
    const next = () => {
      if (sent === 24) return res.end();
      res.write(`data: ${String(sent++).padStart(2, "0")}${"e".repeat(64 * 1024 - 10)}\n\n`);
      setTimeout(next, 5);
    };
    next();
  });
  await new Promise((done) => events.listen(0, "127.0.0.1", done));
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  await peer?.close();
  await new Promise((done) => (events ? events.close(done) : done()));
});

// The page extension this run's program wrote under its fresh home, as mapped by its processes.
function extensionMappedBy() {
  const found = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const maps = readFileSync(`/proc/${pid}/maps`, "utf8");
      if (maps.includes(`${H.user.dirs.home}/`) && maps.includes("/quelvar-page-extension.so")) found.push(pid);
    } catch {
      // A process that ended while we looked, or one we may not read.
    }
  }
  return found;
}

test("app identity operations", async () => {
  const cases = [
    ["plugin:app|version", "1.0.1"],
    ["plugin:app|name", "Quelvar"],
    ["plugin:app|identifier", "com.movrane.desktop"],
    ["plugin:app|shell_version", "1.0.1"],
  ];
  for (const [cmd, value] of cases) assert.deepEqual(await H.invoke(cmd), { ok: true, value }, cmd);
});

test("refusals: names outside the grant, unknown commands, allowed operations not carried out", async () => {
  const cases = [
    ["plugin:app|app_show", "Command plugin:app|app_show not allowed by ACL"],
    ["plugin:app|set_app_theme", "Command plugin:app|set_app_theme not allowed by ACL"],
    ["plugin:deep-link|register", "Command plugin:deep-link|register not allowed by ACL"],
    ["plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"],
    ["plugin:webview|create_webview", "Command plugin:webview|create_webview not allowed by ACL"],
    ["plugin:nope|x", "Command plugin:nope|x not allowed by ACL"],
    ["nope", "Command nope not found"],
    ["Install_source", "Command Install_source not found"],
    ["plugin:updater|download", "Operation plugin:updater|download is not supported by Quelvar Desktop"],
    ["plugin:updater|install", "Operation plugin:updater|install is not supported by Quelvar Desktop"],
    ["plugin:image|new", "Operation plugin:image|new is not supported by Quelvar Desktop"],
    ["plugin:opener|reveal_item_in_dir", "Operation plugin:opener|reveal_item_in_dir is not supported by Quelvar Desktop"],
    ["plugin:window|title", "Operation plugin:window|title is not supported by Quelvar Desktop"],
    ["plugin:event|listen", "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required key event"],
    ["plugin:process|exit", "invalid args `code` for command `plugin:process|exit`: command plugin:process|exit missing required key code"],
  ];
  for (const [cmd, error] of cases) {
    assert.deepEqual(await H.invoke(cmd), { ok: false, error, errorType: "string" }, cmd);
  }
});

test("envelopes the host cannot read, or without the launch token, are refused", async () => {
  const answers = await H.run(
    `const handler = window.webkit.messageHandlers.quelvar;
     const out = [];
     for (const message of args[0]) {
       try { out.push(["ok", await handler.postMessage(message)]); } catch (e) { out.push(["error", e.message]); }
     }
     return out;`,
    [
      "not json",
      JSON.stringify({ args: {} }),
      JSON.stringify({ cmd: 5, args: {} }),
      JSON.stringify({ cmd: "install_source", args: [] }),
      '{"cmd": "install_source", "args": {"x": "\\ud800"}}',
      JSON.stringify({ token: "0".repeat(64), cmd: "install_source", args: {} }),
      JSON.stringify({ cmd: "plugin:app|version", args: {} }),
    ],
  );
  assert.deepEqual(answers, [
    ["error", "Invalid IPC message"],
    ["error", "Invalid IPC message"],
    ["error", "Invalid IPC message"],
    ["error", "Invalid IPC message"],
    ["error", "Invalid IPC message"],
    ["error", "Command install_source not allowed by ACL"],
    ["error", "Command plugin:app|version not allowed by ACL"],
  ]);
});

test("the host object is frozen and cannot be replaced", async () => {
  const result = await H.run(
    `const before = window.__QUELVAR_HOST__;
     try { window.__QUELVAR_HOST__ = {}; } catch {}
     try { Object.defineProperty(window, "__QUELVAR_HOST__", { value: {} }); } catch {}
     return [window.__QUELVAR_HOST__ === before, Object.isFrozen(before), before.__deliver("guess", "[]")];`,
  );
  assert.deepEqual(result, [true, true, false]);
});

test("1,000 events arrive in order; none after unlisten", async () => {
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const got = [];
    const id = await host.listen("x", (m) => got.push(m.payload));
    const sent = [];
    for (let i = 0; i < 1000; i++) sent.push(host.invoke("plugin:event|emit", { event: "x", payload: i }));
    await Promise.all(sent);
    for (let i = 0; i < 100 && got.length < 1000; i++) await new Promise((r) => setTimeout(r, 50));
    await host.unlisten("x", id);
    for (let i = 0; i < 10; i++) await host.invoke("plugin:event|emit", { event: "x", payload: "late" });
    await host.invoke("plugin:app|version");
    return { count: got.length, inOrder: got.every((v, i) => v === i), late: got.includes("late"), id: typeof id };`);
  assert.deepEqual(result, { count: 1000, inOrder: true, late: false, id: "number" });
});

test("a 28 MB payload crosses intact both ways", async () => {
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const big = "q".repeat(28 * 1024 * 1024 - 3) + "\u00e9\u{1F600}";
    let arrived = null;
    const done = new Promise((resolve) => {
      host.listen("big", (m) => { arrived = m; resolve(); });
    });
    await new Promise((r) => setTimeout(r, 0));
    await host.invoke("plugin:event|emit", { event: "big", payload: { text: big } });
    await done;
    return { same: arrived.payload.text === big, length: arrived.payload.text.length, event: arrived.event };`);
  assert.deepEqual(result, { same: true, length: 28 * 1024 * 1024 - 3 + 3, event: "big" });
});

test("started without links, the current link is null", async () => {
  assert.deepEqual(await H.invoke("plugin:deep-link|get_current"), { ok: true, value: null });
});

test("a blob download of the page gives the event download://finished with its file name", async () => {
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const event = new Promise((resolve) => host.listen("download://finished", (m) => resolve(m.payload)));
    await new Promise((r) => setTimeout(r, 100));
    const url = URL.createObjectURL(new Blob(["downloaded"], { type: "text/plain" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = "report.txt";
    document.body.appendChild(a);
    a.click();
    a.remove();
    return await event;`);
  assert.equal(result.fileName, "report.txt");
  assert.equal(result.path, `${H.user.dirs.downloads}/report.txt`);
});

test("window.open makes no window; a click on a target _blank link goes to the system's handler", async () => {
  assert.equal(await H.run(`return window.open("https://example.test/w") === null;`), true);
  await H.run(`const a = document.createElement("a");
    a.id = "blank"; a.href = "https://example.test/blank"; a.target = "_blank"; a.textContent = "out";
    a.style = "position: fixed; left: 10px; top: 10px; font-size: 40px";
    document.body.appendChild(a);
    return true;`);
  await H.click("#blank");
  assert.deepEqual(await H.waitRecorded(1), ["https https://example.test/blank"]);
  assert.equal(quelvarWindows().length, 1);
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
});

test("after a reload the page has its bridge again and its listeners start afresh", async () => {
  await H.run(`location.reload(); return true;`);
  await H.driver.waitFor("return document.readyState === 'complete' && typeof window.__QUELVAR_HOST__ === 'object';");
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const got = [];
    await host.listen("after-reload", (m) => got.push(m.payload));
    await host.invoke("plugin:event|emit", { event: "after-reload", payload: "one" });
    for (let i = 0; i < 100 && got.length < 1; i++) await new Promise((r) => setTimeout(r, 20));
    return got;`);
  assert.deepEqual(result, ["one"]);
});

test("the window's web process runs the page extension written under the user's own directory", () => {
  assert.ok(extensionMappedBy().length >= 1, "no process maps the page extension");
});

test("a 28 MB channel message arrives whole and in order between small ones", async () => {
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const big = "\u00e9".repeat(3) + "q".repeat(28 * 1024 * 1024 - 6) + "\u{1F600}" + "z";
    const got = [];
    let all;
    const done = new Promise((resolve) => (all = resolve));
    const id = await host.listen("mixed", (m) => {
      got.push(m.payload);
      if (got.length === 3) all();
    });
    await host.invoke("plugin:event|emit", { event: "mixed", payload: "before" });
    await host.invoke("plugin:event|emit", { event: "mixed", payload: { text: big } });
    await host.invoke("plugin:event|emit", { event: "mixed", payload: "after" });
    await done;
    await host.unlisten("mixed", id);
    return { first: got[0], same: got[1].text === big, length: got[1].text.length, last: got[2] };`);
  assert.deepEqual(result, { first: "before", same: true, length: 28 * 1024 * 1024 - 6 + 3 + 3, last: "after" });
});

test("a 28 MB reply arrives byte for byte", async () => {
  const result = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const response = await host.invoke("execute_http", { request: { method: "GET", url: args[0], headers: [],
       bodyBase64: "", timeoutMs: 60000, disableRedirects: false, skipTlsVerification: false } });
     const body = atob(response.bodyBase64);
     let wrong = -1;
     for (let i = 0; i < body.length && wrong < 0; i++) {
       if (body.charCodeAt(i) !== ((i * 7 + (i >> 10)) & 0xff)) wrong = i;
     }
     return { status: response.statusCode, length: body.length, wrong, textLength: response.bodyBase64.length };`,
    `${peer.url}/patterned`,
  );
  assert.deepEqual(result, { status: 200, length: 20 * 1024 * 1024, wrong: -1, textLength: 27962028 });
});

test("a large reply comes after every message its call sent before it", async () => {
  const result = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const channel = new host.Channel();
     const pieces = [];
     channel.onmessage = (chunk) => pieces.push(chunk.bodyBase64);
     const response = await host.invoke("execute_http_stream", { request: { method: "GET", url: args[0], headers: [],
       bodyBase64: "", timeoutMs: 60000, disableRedirects: false, skipTlsVerification: false },
       callId: "large-reply", onChunk: channel });
     const streamed = pieces.map((p) => atob(p)).join("");
     return { streamStopped: response.streamStopped, atReply: pieces.length > 0 && streamed === atob(response.bodyBase64),
              bodyLength: atob(response.bodyBase64).length };`,
    `http://127.0.0.1:${events.address().port}/`,
  );
  assert.deepEqual(result, { streamStopped: false, atReply: true, bodyLength: 24 * 64 * 1024 });
});
