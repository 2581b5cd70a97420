// Frames get no bridge: a foreign iframe and a sandboxed srcdoc iframe try the message handler
// with a guessed token and report what they saw.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Harness, startPeer } from "./lib/harness.mjs";

const probe = `<script>
  const report = (r) => parent.postMessage(r, "*");
  const hostType = typeof window.__QUELVAR_HOST__;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quelvar;
  if (!handler) report({ hostType, handler: false });
  else handler.postMessage(JSON.stringify({ token: "${"ab".repeat(32)}", cmd: "install_source", args: {} })).then(
    (value) => report({ hostType, handler: true, value }),
    (error) => report({ hostType, handler: true, error: error.message }));
</script>`;

// A frame that sets up a host object of its own, to catch any payload the page extension might
// hand to a frame, and tells its parent what it caught.
const catcher = `<script>
  const caught = [];
  window.__QUELVAR_HOST__ = { __payload: (...a) => caught.push(String(a[2]).length), __deliver: () => caught.push("batch") };
  window.addEventListener("message", (e) => { if (e.data === "caught?") parent.postMessage({ caught }, "*"); });
  parent.postMessage("ready", "*");
</script>`;

let H;
let peer;

before(async () => {
  peer = await startPeer({
    "/frame.html": ["text/html", `<!doctype html>${probe}`],
    "/catcher.html": ["text/html", `<!doctype html>${catcher}`],
  });
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  await peer?.close();
});

async function frameReport(setup) {
  return H.run(
    `const got = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data), { once: true }));
     const frame = document.createElement("iframe");
     ${setup}
     document.body.appendChild(frame);
     const report = await got;
     frame.remove();
     return report;`,
    peer.url,
  );
}

test("an iframe from another origin has no host object and its calls are refused", async () => {
  const report = await frameReport(`frame.src = args[0] + "/frame.html";`);
  // WebKit shows the message handler to every frame: the host's checks are what refuse.
  assert.deepEqual(report, { hostType: "undefined", handler: true, error: "Command install_source not allowed by ACL" });
});

test("a sandboxed srcdoc iframe has no host object and its calls are refused", async () => {
  const report = await frameReport(`frame.sandbox = "allow-scripts"; frame.srcdoc = ${JSON.stringify(probe)};`);
  // WebKit shows the message handler to every frame: the host's checks are what refuse.
  assert.deepEqual(report, { hostType: "undefined", handler: true, error: "Command install_source not allowed by ACL" });
});

test("the page itself still has its bridge", async () => {
  assert.deepEqual(await H.invoke("plugin:app|version"), { ok: true, value: "1.0.1" });
});

test("large payloads reach only the top frame: frames with a host object of their own get none", async () => {
  const result = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const frames = [];
     for (const setup of [(f) => { f.src = args[0] + "/catcher.html"; },
                          (f) => { f.sandbox = "allow-scripts"; f.srcdoc = args[1]; }]) {
       const frame = document.createElement("iframe");
       const ready = new Promise((resolve) => window.addEventListener("message", function once(e) {
         if (e.source === frame.contentWindow && e.data === "ready") { window.removeEventListener("message", once); resolve(); }
       }));
       setup(frame);
       document.body.appendChild(frame);
       await ready;
       frames.push(frame);
     }
     const big = "p".repeat(2 * 1024 * 1024);
     let arrived;
     const got = new Promise((resolve) => (arrived = resolve));
     const id = await host.listen("to-the-top", (m) => arrived(m.payload.length));
     await host.invoke("plugin:event|emit", { event: "to-the-top", payload: big });
     const topLength = await got;
     await host.unlisten("to-the-top", id);
     const caught = [];
     for (const frame of frames) {
       const answer = new Promise((resolve) => window.addEventListener("message", function once(e) {
         if (e.source === frame.contentWindow && e.data && e.data.caught) { window.removeEventListener("message", once); resolve(e.data.caught); }
       }));
       frame.contentWindow.postMessage("caught?", "*");
       caught.push(await answer);
       frame.remove();
     }
     return { topLength, caught };`,
    peer.url,
    `<!doctype html>${catcher}`,
  );
  assert.deepEqual(result, { topLength: 2 * 1024 * 1024, caught: [[], []] });
});
