// What a user keeps of an answer, in the real window on the host's road: "Export HAR" saves the
// file in the download directory with the Authorization value held back, and the "Cookies"
// dialog lists the cookie the peer set, sent with the next request, until it is deleted.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { startStandin } from "../standin/standin.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let peer;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  peer = await startRequestPeer();
  peer.setCookies = ["sid=1; Path=/"];
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Peer" });
  const http = { headers: [{ key: "Authorization", value: "Bearer abcdefghijkl", enabled: true }] };
  const { request } = await as("SaveRequest", {
    request: { name: "Cookies", collectionId: collection.id, url: `${peer.url}/set-cookies`, method: "GET", settingsJson: JSON.stringify({ http }) },
    client: "web",
  });
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

const clickButton = (name) =>
  H.run(
    `const button = [...document.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent) === args[0]);
     if (!button) return false;
     button.click();
     return true;`,
    name,
  );
const text = (selector) => H.run(`return document.querySelector(args[0])?.textContent ?? null;`, selector);

async function sendAndWait(count) {
  await H.click("button.request-send");
  for (let i = 0; i < 200 && peer.log.length < count; i += 1) await new Promise((done) => setTimeout(done, 50));
  await H.driver.waitFor(`return document.querySelector('.response-panel:not([data-state="sending"]):not([data-state="idle"])') !== null;`);
}

test("Export HAR saves one entry in the download directory with the Authorization value held back", async () => {
  await sendAndWait(1);
  assert.equal(peer.log[0].headers.authorization, "Bearer abcdefghijkl");
  assert.equal(await clickButton("Export HAR"), true);
  await H.driver.waitFor(`return /^Exported response-\\d{8}-\\d{6}(?: \\(\\d+\\))?\\.har\\.$/.test(document.querySelector(".collections-status")?.textContent ?? "");`);
  const dir = H.user.dirs.downloads;
  let name;
  for (let i = 0; i < 100 && !name; i += 1) {
    name = existsSync(dir) ? readdirSync(dir).find((f) => f.endsWith(".har")) : undefined;
    if (!name) await new Promise((done) => setTimeout(done, 100));
  }
  assert.ok(name, "no HAR file in the download directory");
  const har = JSON.parse(readFileSync(`${dir}/${name}`, "utf8"));
  assert.deepEqual(har.log.creator, { name: "Quelvar", version: "1" });
  const [entry] = har.log.entries;
  assert.equal(entry.request.httpVersion, "HTTP/1.1");
  assert.deepEqual(entry.request.headers.find((h) => h.name === "Authorization"), { name: "Authorization", value: "••••••" });
  assert.deepEqual(entry.response.headers.filter((h) => h.name.toLowerCase() === "set-cookie").map((h) => h.value), ["••••••"]);
});

test("the Cookies dialog lists the jar's cookie, which goes with the next request until it is deleted", async () => {
  await H.driver.waitFor(`return document.querySelector(".cookie-toolbar span")?.textContent === "Cookie jar on: 1 cookie(s) stored for this workspace and sent with matching requests.";`);
  const before = peer.log.length;
  await sendAndWait(before + 1);
  assert.equal(peer.log[before].headers.cookie, "sid=1");
  assert.equal(await clickButton("Manage cookies"), true);
  await H.driver.waitFor(`return document.querySelector(".cookies-dialog") !== null;`);
  assert.deepEqual(await H.run(`return [...document.querySelectorAll(".cookies-table tbody td")].slice(0, 4).map((td) => td.textContent);`), ["sid", "••••••••", "/", "Session"]);
  assert.equal(await clickButton("Delete cookie sid"), true);
  await H.driver.waitFor(`return document.querySelector(".cookies-dialog .collections-empty")?.textContent === "No cookies yet. Send a request whose response sets a cookie.";`);
  assert.equal(await clickButton("Close cookies"), true);
  assert.equal(await text(".cookie-toolbar span"), "Cookie jar on: 0 cookie(s) stored for this workspace and sent with matching requests.");
});
