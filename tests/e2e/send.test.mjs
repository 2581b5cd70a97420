// Send in the real window against the recording request peer: the host's road by default (the peer
// sees "User-Agent: Quelvar" and the stand-in executes nothing), the server road by preference,
// live events stopped through the host with both kept, a gzip answer shown as binary and saved
// as "report.gz" in the download directory, and an HTML answer carrying script shown as text.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";

let H;
let standin;
let peer;
let request;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  peer = await startRequestPeer();
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Peer" });
  ({ request } = await as("SaveRequest", {
    request: { name: "Echo", collectionId: collection.id, url: `${peer.url}/echo`, method: "GET", settingsJson: "{}" },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
  // The first load opens the tree's only request.
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

async function setUrl(url) {
  await H.run(
    `const input = document.querySelector(".request-url");
     const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), "value").set;
     set.call(input, args[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    url,
  );
}

async function sendAndWait() {
  const before = await H.run(`return document.querySelector(".response-panel")?.dataset.sentAt ?? "";`);
  await H.click("button.request-send");
  await H.driver.waitFor(`return document.querySelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])') !== null;`);
  return before;
}

const text = (selector) => H.run(`return document.querySelector(args[0])?.textContent ?? null;`, selector);

test("a GET goes out from the host with User-Agent Quelvar; the server executes nothing", async () => {
  peer.log.length = 0;
  await sendAndWait();
  assert.equal(await text(".collections-status"), "Request finished successfully.");
  assert.equal(peer.log.length, 1);
  assert.equal(peer.log[0].headers["user-agent"], "Quelvar");
  assert.equal(standin.callsTo("ExecuteHttpRequest").length + standin.callsTo("StreamHttpRequest").length, 0);
  const lines = await H.run(`return [...document.querySelectorAll(".diagnostics-drawer [data-level]")].map((e) => e.textContent);`);
  assert.ok(lines.some((line) => /200 OK · \d+ ms · \d+ B/.test(line)), lines.join("\n"));
  // What the window shows, through WebDriver (the page as drawn).
  const png = await H.driver.request("GET", H.driver.sessionPath("/screenshot"));
  writeFileSync(`${process.env.TMPDIR ?? "/tmp"}/quelvar-send-window.png`, Buffer.from(png, "base64"));
});

test("with the server preference the stand-in executes it, and the peer still sees User-Agent Quelvar", async () => {
  peer.log.length = 0;
  await H.run(`localStorage.setItem("quelvar.desktop.sendVia", "server"); return true;`);
  try {
    await sendAndWait();
    assert.equal(standin.callsTo("ExecuteHttpRequest").length + standin.callsTo("StreamHttpRequest").length, 1);
    assert.equal(peer.log.length, 1);
    assert.equal(peer.log[0].headers["user-agent"], "Quelvar");
  } finally {
    await H.run(`localStorage.removeItem("quelvar.desktop.sendVia"); return true;`);
  }
});

test("events one second apart stream live through the host; Stop keeps both", async () => {
  await setUrl(`${peer.url}/ticks`);
  await H.click("button.request-send");
  await H.driver.waitFor(`return document.querySelector(".response-events-count")?.textContent === "Streaming: 1 event(s) so far. Stop ends the stream and keeps them.";`);
  await H.driver.waitFor(`return document.querySelector(".response-events-count")?.textContent === "Streaming: 2 event(s) so far. Stop ends the stream and keeps them.";`);
  await H.click(".response-head button.danger");
  await H.driver.waitFor(`return /^\\d+ event\\(s\\), stopped by you$/.test(document.querySelector(".response-events-count")?.textContent ?? "");`);
  const rows = await H.run(`return [...document.querySelectorAll(".response-event")].map((row) => [row.querySelector(".event-at").textContent, row.querySelector(".event-name").textContent]);`);
  assert.ok(rows.length >= 2, JSON.stringify(rows));
  for (const [at, name] of rows) {
    assert.match(at, /^\+\d+ ms$/);
    assert.equal(name, "message");
  }
  // The send has ended: Send is back.
  assert.equal(await H.run(`return document.querySelector("button.request-send")?.textContent;`), "Send");
});

test("an HTML answer carrying script is shown as text in the window", async () => {
  await setUrl(`${peer.url}/html-script`);
  await sendAndWait();
  assert.match(await text(".response-text"), /<img src=x onerror="window.__pwned=1">/);
  assert.equal(await H.run(`return document.querySelectorAll(".response-panel img, .response-panel script").length;`), 0);
  assert.equal(await H.run(`return typeof window.__pwned;`), "undefined");
});

test("a gzip answer is binary and its download lands as report.gz in the download directory", async () => {
  await setUrl(`${peer.url}/files/report`);
  await sendAndWait();
  assert.match(await text(".response-binary-title"), /^Binary response application\/gzip · \d+ B$/);
  await H.click(".response-binary button");
  const saved = `${H.user.dirs.downloads}/report.gz`;
  await H.driver.waitFor(`return document.querySelector(".collections-status")?.textContent !== "The response could not be downloaded.";`);
  // The file shows as soon as it is created; it is read once it is whole.
  let unpacked = null;
  for (let i = 0; i < 100 && unpacked === null; i += 1) {
    try {
      if (existsSync(saved)) unpacked = gunzipSync(readFileSync(saved)).toString("utf8");
    } catch {
      // Still being written.
    }
    if (unpacked === null) await new Promise((done) => setTimeout(done, 100));
  }
  assert.equal(unpacked, "the report\n");
});
