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

let H;
let peer;

before(async () => {
  peer = await startPeer({ "/frame.html": ["text/html", `<!doctype html>${probe}`] });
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
